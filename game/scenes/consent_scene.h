#pragma once
#include "engine/core/engine.h"

namespace rb::game {

// The consent scene ("ConsentScene", build index 0): the privacy panel with its two holders and the
// privacy-policy link, the loading panel, the gate `GoogleUmpCheck`, and the services that survive
// every later scene load (the ad manager with its settings and notices, the analytics facade).
void BuildConsentScene(Scene& scene);

// The consent scene's survivors alone, built into `scene`: the "AdsManager" object (ad units, the
// banner slots below, `PrivacyPolicyLink` from the `privacy.page` setting, and its notices
// `AdMayAppearPanel`, `UpdateGdprConsentError`, `NoInternetPopup` as children, so they survive with
// it) and the "FirebaseManager" object.
//
// Banner slots, on the 1280×720 reference canvas (no control of the game may lie under them):
//   0: top centre, 320×50      1: bottom left, 300×250      2: bottom right, 320×50
void BuildServiceSurvivors(Scene& scene);

// For a start in a later scene, as a returning player outside the EEA arrives there: the survivors
// are made in the engine's survivors' scene and the ad manager starts the ad network as
// `NotRequired`, and the cross-promotion feed is started (ServiceHooks). The preference store is not
// touched.
void StartServicesWithoutGate(Engine& engine);

}  // namespace rb::game
