#pragma once
#include <memory>
#include <string>

#include "engine/core/engine.h"
#include "engine/platform/platform.h"
#include "engine/platform/sdl_window.h"

namespace rb {

class SdlInput;
class RenderBackend;
class ShownFrame;

struct RuntimeDesc {
    DisplayMode mode = DisplayMode::Windowed;
    WindowDesc window;  // title and size; for offscreen runs the picture's size
    // Open an SDL sound device (windowed and offscreen runs; SDL_AUDIODRIVER picks the driver).
    // Headless runs always use the null mixer, which keeps the simulated clock's time.
    bool sound = true;
    // Dear ImGui developer panels, F1 to show (windowed runs).
    bool devGui = true;
};

// Everything SDL behind one engine: the window or offscreen surface with the GL renderer, the UI's
// drawing pass, the platform operations, keyboard, mouse, touch and game controllers (the mouse or
// first finger is the UI's pointer), the sound device, and the developer panels. For a headless run
// nothing is opened and the engine keeps its null backends.
//
//     auto rt = SdlRuntime::Start(engine, desc, &error);   // null with a message on failure
//     while (rt->PumpEvents()) engine.Frame();
class SdlRuntime {
public:
    static std::unique_ptr<SdlRuntime> Start(Engine& engine, const RuntimeDesc& desc, std::string* error = nullptr);
    // Puts the engine's null backends back before SDL closes, so the engine may outlive the runtime.
    ~SdlRuntime();
    SdlRuntime(const SdlRuntime&) = delete;
    SdlRuntime& operator=(const SdlRuntime&) = delete;

    // Hands the waiting window events to the engine; call before each Engine::Frame. False once the
    // window was closed or the game asked to quit.
    bool PumpEvents();

    DisplayMode mode() const { return mode_; }
    SdlWindow* window() const { return window_.get(); }
    SdlInput* input() const { return input_.get(); }
    // "" while a sound device plays, else why the game is silent.
    const std::string& soundStatus() const { return soundStatus_; }

private:
    SdlRuntime() = default;
    // Opens ImGui on the window; returns the backend to use (the given one wrapped so that read-backs
    // include the panels), or the given one unchanged when ImGui cannot start.
    std::unique_ptr<RenderBackend> StartDevGui(std::unique_ptr<RenderBackend> backend);
    void DevGuiFrame();
    bool DevGuiEvent(const void* event);

    Engine* engine_ = nullptr;
    DisplayMode mode_ = DisplayMode::Headless;
    std::unique_ptr<SdlWindow> window_;
    std::unique_ptr<SdlInput> input_;
    std::unique_ptr<SdlEventPump> pump_;
    std::string soundStatus_ = "headless";
    bool devGui_ = false;
    bool devGuiFrame_ = false;
    std::shared_ptr<ShownFrame> shownFrame_;
};

}  // namespace rb
