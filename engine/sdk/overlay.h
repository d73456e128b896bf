#pragma once
#include <functional>
#include <string>

#include "engine/core/game_object.h"

namespace rb::sdk {

// Drawing order of the stand-ins' overlays: above every canvas of the game.
constexpr int kBannerCanvasOrder = 30000;
constexpr int kFullScreenAdCanvasOrder = 30100;
constexpr int kConsentFormCanvasOrder = 30200;

// A root canvas in the engine's survivors' scene, switched off until the overlay is shown.
GameObject* MakeOverlayCanvas(const std::string& name, int sortOrder);
// A button child of `parent` at the given anchor (0..1 each), size and offset in canvas units.
GameObject* MakeOverlayButton(GameObject& parent, const std::string& name, const std::string& label, float anchorX,
                              float anchorY, float width, float height, float offsetX, float offsetY,
                              std::function<void()> onClick);

}  // namespace rb::sdk
