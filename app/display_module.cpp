// The window, the offscreen surface and everything else behind SDL and OpenGL, as a module the game
// opens only when it shows a picture: SDL and the GL driver bring some fifty libraries with them,
// and loading those took a headless run, which never opens a window, a third of its whole time.
// The module's engine calls land in the game's own engine (the program exports its symbols).
#include <string>

#include "app/display.h"
#include "engine/platform/sdl_runtime.h"

extern "C" {

void* rb_display_start(rb::Engine* engine, const rb::RuntimeDesc* desc, std::string* error) {
    return rb::SdlRuntime::Start(*engine, *desc, error).release();
}

bool rb_display_pump(void* runtime) { return static_cast<rb::SdlRuntime*>(runtime)->PumpEvents(); }

bool rb_display_vsync(void* runtime) {
    const rb::SdlWindow* w = static_cast<rb::SdlRuntime*>(runtime)->window();
    return w && w->vsync();
}

void rb_display_stop(void* runtime) { delete static_cast<rb::SdlRuntime*>(runtime); }

}  // extern "C"
