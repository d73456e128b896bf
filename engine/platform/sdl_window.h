#pragma once
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "engine/platform/platform.h"
#include "engine/render/gl_surface.h"

struct SDL_Window;
union SDL_Event;

namespace rb {

struct WindowDesc {
    std::string title = "Ridgeback";
    int width = 1280;
    int height = 720;
    // Offscreen: SDL's offscreen video driver (Mesa, no display needed); nothing is shown.
    bool offscreen = false;
    bool resizable = true;
    bool fullscreen = false;  // at the desktop's resolution (never for offscreen pictures)
    bool vsync = true;
    // Ask for an OpenGL ES 3.0 context instead of OpenGL 3.3 core.
    bool gles = false;
};

// An SDL window with a current GL context, for the GL renderer backend.
class SdlWindow : public GlSurface {
public:
    // Null with a message when SDL or GL cannot be set up (no display, no GL driver).
    static std::unique_ptr<SdlWindow> Create(const WindowDesc& desc, std::string* error = nullptr);
    ~SdlWindow() override;
    SdlWindow(const SdlWindow&) = delete;
    SdlWindow& operator=(const SdlWindow&) = delete;

    glm::ivec2 drawableSize() const override;
    glm::ivec2 windowSize() const;  // SDL's window coordinates (differs on HiDPI screens)
    void SwapBuffers() override;
    // Runs just before each swap with the window's framebuffer bound (the developer panels draw here).
    void SetBeforeSwap(std::function<void()> hook) { beforeSwap_ = std::move(hook); }
    bool presents() const override { return !offscreen_; }
    bool isGles() const override { return gles_; }
    SDL_Window* handle() const { return window_; }
    void* glContext() const { return context_; }
    std::string videoDriver() const;
    // True when the swaps wait for the display (vsync asked for and granted).
    bool vsync() const { return vsync_; }
    void SetFullscreen(bool on);
    glm::ivec2 windowedSize() const;
    // The smallest window the menus still fit in.
    static constexpr int kMinWidth = 800, kMinHeight = 450;

private:
    SdlWindow() = default;
    SDL_Window* window_ = nullptr;
    void* context_ = nullptr;
    bool offscreen_ = false;
    bool gles_ = false;
    bool vsync_ = false;
    bool resizable_ = false;
    glm::ivec2 windowed_{0};  // the last size seen while not full screen
    std::function<void()> beforeSwap_;
};

// Platform operations through SDL and the desktop: the screen saver, the cursor, and addresses
// opened with xdg-open (started directly, never through a shell).
std::unique_ptr<PlatformBackend> CreateSdlPlatformBackend(SdlWindow* window);

// Reads SDL's events once per frame, before Engine::Frame: quit requests go to the Platform,
// everything else to the listeners in order (input first; a listener returning true keeps the
// event from those after it).
class SdlEventPump {
public:
    using Listener = std::function<bool(const SDL_Event&)>;
    explicit SdlEventPump(Platform& platform) : platform_(platform) {}
    void AddListener(Listener l) { listeners_.push_back(std::move(l)); }
    // Handles every waiting event; returns how many there were.
    int Poll();

private:
    Platform& platform_;
    std::vector<Listener> listeners_;
};

}  // namespace rb
