/*
 * Reads the window's last state back from the preferences at start, then compares the live window
 * with it each frame and writes only differences.
 */
#include "app/window_keeper.h"

#include "engine/input/input.h"
#include "engine/platform/platform.h"
#include "engine/platform/sdl_window.h"
#include "engine/prefs/prefs.h"

namespace rb::app {

StoredWindow StoredWindow::Load() {
    StoredWindow w;
    w.fullscreen = Prefs::GetInt(kFullscreenKey) != 0;
    const int width = Prefs::GetInt(kWidthKey), height = Prefs::GetInt(kHeightKey);
    // Both sides must pass or neither is used: 1280 x 20000 gives the default size, not a mix.
    if (width >= SdlWindow::kMinWidth && height >= SdlWindow::kMinHeight && width <= 16384 && height <= 16384)
        w.size = {width, height};
    return w;
}

void WindowKeeper::OnFrameBegin() {
    Engine& engine = Engine::Current();
    Platform& platform = engine.System<Platform>();
    if (const InputSystem* in = engine.FindSystem<InputSystem>(); in && in->GetKeyDown("F11"))
        platform.SetFullscreen(!platform.fullscreen());
    // Comparing with the store, not the key press, also catches a switch made elsewhere.
    if (platform.fullscreen() != (Prefs::GetInt(StoredWindow::kFullscreenKey) != 0))
        Prefs::SetInt(StoredWindow::kFullscreenKey, platform.fullscreen() ? 1 : 0);

    const glm::ivec2 size = platform.windowedSize();  // 0 x 0 with no window to keep
    if (size.x <= 0 || size == saved_) return;
    const double now = engine.time().realtimeSinceStartup;
    if (size != pending_) {
        pending_ = size;
        pendingSince_ = now;
        return;
    }
    // Each new size restarts the wait: one first seen at 10.0 s is stored from 10.5 s on.
    if (now - pendingSince_ < kSettleSeconds) return;
    PrefBatch both;
    Prefs::SetInt(StoredWindow::kWidthKey, size.x);
    Prefs::SetInt(StoredWindow::kHeightKey, size.y);
    saved_ = size;
}

}  // namespace rb::app
