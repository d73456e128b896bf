#pragma once
#include <memory>
#include <string>

#include "engine/core/engine.h"
#include "engine/platform/sdl_runtime.h"

namespace rb::app {

// The picture and its devices (SdlRuntime) for a windowed or offscreen run, from the display module
// (ridgeback-display.so beside the program), which is loaded only then: a headless run loads
// neither SDL nor OpenGL.
class Display {
public:
    // Null with the reason when the module or the runtime cannot start.
    static std::unique_ptr<Display> Start(Engine& engine, const RuntimeDesc& desc, std::string* error);
    ~Display();
    Display(const Display&) = delete;
    Display& operator=(const Display&) = delete;

    // Hands the waiting window events to the engine (SdlRuntime::PumpEvents).
    bool PumpEvents();
    DisplayMode mode() const { return mode_; }
    // A window whose swaps wait for the display (vsync asked for and granted).
    bool vsync() const { return vsync_(runtime_); }

    // Where the program looks for the module.
    static std::string ModulePath();

private:
    Display() = default;
    DisplayMode mode_ = DisplayMode::Headless;
    void* runtime_ = nullptr;
    bool (*pump_)(void*) = nullptr;
    void (*stop_)(void*) = nullptr;
    bool (*vsync_)(void*) = nullptr;
};

}  // namespace rb::app
