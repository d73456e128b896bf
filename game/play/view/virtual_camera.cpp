/*
 * Applies the cursor rules once per Update; Escape is handled before hideCursor, and that order
 * lets hideCursor win within the same frame.
 */
#include "game/play/view/virtual_camera.h"

#include "engine/input/input.h"
#include "engine/platform/platform.h"

namespace rb::game {

void VirtualCamera::Update() {
    Platform& platform = Platform::Current();
    if (Input::GetKeyDown("Escape")) {
        platform.SetCursorLocked(false);
        platform.SetCursorVisible(true);
    }
    if (hideCursor) {
        platform.SetCursorVisible(false);
        platform.SetCursorLocked(true);
    }
}

}  // namespace rb::game
