#pragma once
#include <vector>

#include "engine/core/engine.h"

namespace rb::game {

// The settings a desktop player adds to the menu's panel: the on-screen driving controls (Auto, On,
// Off, stored under "OnScreenControls", read by the play scene as each frame draws), full screen
// (the app keeps the choice for the next start) and the course map ("MiniMap").
class DesktopSettings : public Behaviour {
public:
    std::vector<Ref<GameObject>> HighLightOnScreenControls;  // marks of Auto, On, Off
    Ref<GameObject> HighLightFullscreen;                     // shown while full screen
    Ref<GameObject> HighLightMiniMap;                        // shown while the course map is on

    void Start() override;
    void Update() override;  // the mark follows F11 too
    // 0 Auto, 1 On, 2 Off; other values do nothing.
    void OnScreenControls(int choice);
    void ToggleFullscreen();
    // The course map of the driving display, on until turned off ("MiniMap" 0 is off).
    void ToggleMiniMap();
    static bool MiniMapOn();
};

}  // namespace rb::game
