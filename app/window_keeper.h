#pragma once
#include <glm/glm.hpp>

#include "engine/core/engine.h"

namespace rb::app {

// The window as the player left it: full screen or not, and the window's size, kept in the store
// ("Fullscreen" 0/1, "WindowWidth", "WindowHeight") for the next start. F11 switches full screen
// anywhere in the game, as the settings' switch does.
struct StoredWindow {
    static constexpr const char* kFullscreenKey = "Fullscreen";
    static constexpr const char* kWidthKey = "WindowWidth";
    static constexpr const char* kHeightKey = "WindowHeight";
    glm::ivec2 size{1280, 720};
    bool fullscreen = false;

    // The stored choice; a size that is missing, too small for the menus or larger than any screen
    // gives 1280 x 720.
    static StoredWindow Load();
};

// Reads F11 and stores what changed. Make it after the input system, so it sees this frame's keys.
class WindowKeeper : public EngineSystem {
public:
    // The size the store already holds; a resize is written once it has held for `kSettleSeconds`
    // of real time, so dragging a window's edge writes once, not once a frame.
    void Begin(const StoredWindow& stored) { saved_ = stored.size; }
    void OnFrameBegin() override;
    static constexpr double kSettleSeconds = 0.5;

private:
    glm::ivec2 saved_{0}, pending_{0};
    double pendingSince_ = 0.0;
};

}  // namespace rb::app
