#pragma once
#include "engine/core/engine.h"

namespace rb {
class Button;
class Text;
}  // namespace rb

namespace rb::game {

// A privacy button for any screen: a player who answered the consent form gets "Update GDPR
// Consent" (the privacy-options form); everyone else "Privacy Policy" (the privacy page). The status
// is read once, at the button's start.
class PrivacyHandler : public Behaviour {
public:
    Ref<Button> PrivacyPolicyBtn;
    Ref<Text> PrivacyPolicyBtnText;

    void Start() override;
    bool WantsUpdate() const override { return false; }
};

}  // namespace rb::game
