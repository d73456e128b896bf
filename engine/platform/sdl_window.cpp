#include "engine/platform/sdl_window.h"

#include <SDL2/SDL.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cstring>
#include <thread>

extern char** environ;

namespace rb {

std::unique_ptr<SdlWindow> SdlWindow::Create(const WindowDesc& desc, std::string* error) {
    auto fail = [error](const std::string& m) -> std::unique_ptr<SdlWindow> {
        if (error) *error = m;
        return nullptr;
    };
    const char* wanted = desc.offscreen ? "offscreen" : nullptr;
    if (SDL_WasInit(SDL_INIT_VIDEO)) {
        const char* current = SDL_GetCurrentVideoDriver();
        const bool isOffscreen = current && std::strcmp(current, "offscreen") == 0;
        if (isOffscreen != desc.offscreen)
            return fail(std::string("video already runs with the \"") + (current ? current : "?") + "\" driver");
    } else if (wanted) {
        SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, wanted, SDL_HINT_OVERRIDE);
    } else {
        SDL_ResetHint(SDL_HINT_VIDEODRIVER);
    }
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return fail(std::string("cannot start video: ") + SDL_GetError());

    std::unique_ptr<SdlWindow> w(new SdlWindow());
    w->offscreen_ = desc.offscreen;
    w->gles_ = desc.gles;
    SDL_GL_ResetAttributes();
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, desc.gles ? SDL_GL_CONTEXT_PROFILE_ES : SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, desc.gles ? 0 : 3);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    // The renderer draws into its own buffers; the window's needs no depth.
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 0);
    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_ALLOW_HIGHDPI;
    if (desc.resizable && !desc.offscreen) flags |= SDL_WINDOW_RESIZABLE;
    // The desktop's own mode: no mode switch, and the picture simply takes the screen's size.
    if (desc.fullscreen && !desc.offscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    w->window_ = SDL_CreateWindow(desc.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, std::max(desc.width, 1),
                                  std::max(desc.height, 1), flags);
    if (!w->window_) {
        const std::string m = std::string("cannot open a window: ") + SDL_GetError();
        w.reset();
        return fail(m);
    }
    w->context_ = SDL_GL_CreateContext(w->window_);
    if (!w->context_) {
        const std::string m = std::string("cannot create an OpenGL ") + (desc.gles ? "ES 3.0" : "3.3") + " context: " + SDL_GetError();
        w.reset();
        return fail(m);
    }
    SDL_GL_MakeCurrent(w->window_, w->context_);
    // Fails under Xvfb and with the offscreen driver; the game then runs without vsync.
    w->vsync_ = desc.vsync && !desc.offscreen && SDL_GL_SetSwapInterval(1) == 0;
    if (!w->vsync_) SDL_GL_SetSwapInterval(0);
    w->resizable_ = desc.resizable && !desc.offscreen;
    if (w->resizable_) SDL_SetWindowMinimumSize(w->window_, kMinWidth, kMinHeight);
    w->windowed_ = desc.fullscreen ? glm::ivec2(std::max(desc.width, 1), std::max(desc.height, 1)) : w->windowSize();
    return w;
}

SdlWindow::~SdlWindow() {
    if (context_) SDL_GL_DeleteContext(context_);
    if (window_) SDL_DestroyWindow(window_);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

glm::ivec2 SdlWindow::drawableSize() const {
    int w = 1, h = 1;
    SDL_GL_GetDrawableSize(window_, &w, &h);
    return {std::max(w, 1), std::max(h, 1)};
}

glm::ivec2 SdlWindow::windowSize() const {
    int w = 1, h = 1;
    SDL_GetWindowSize(window_, &w, &h);
    return {std::max(w, 1), std::max(h, 1)};
}

void SdlWindow::SetFullscreen(bool on) {
    // Offscreen pictures keep the size they were asked for.
    if (offscreen_ || !window_) return;
    const bool now = (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN) != 0;
    if (now == on) return;
    if (on) windowed_ = windowSize();
    SDL_SetWindowFullscreen(window_, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
    // Not every window manager (or none, under Xvfb) gives the old size back by itself.
    if (!on) SDL_SetWindowSize(window_, windowed_.x, windowed_.y);
}

glm::ivec2 SdlWindow::windowedSize() const {
    if (!window_) return {0, 0};
    // While full screen the window's size is the screen's; the size to keep is the one before.
    if (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN) return windowed_;
    return windowSize();
}

void SdlWindow::SwapBuffers() {
    if (beforeSwap_) beforeSwap_();
    SDL_GL_SwapWindow(window_);
}

std::string SdlWindow::videoDriver() const {
    const char* d = SDL_GetCurrentVideoDriver();
    return d ? d : "";
}

namespace {

class SdlPlatformBackend : public PlatformBackend {
public:
    explicit SdlPlatformBackend(SdlWindow* w) : window_(w) {}

    bool OpenUrl(const std::string& url, std::string* error) override {
        // xdg-open gets the address as its only argument: no shell ever sees it. The address was
        // checked to start with a scheme, so it cannot pass for an option.
        char* argv[] = {const_cast<char*>("xdg-open"), const_cast<char*>(url.c_str()), nullptr};
        pid_t pid = 0;
        const int rc = posix_spawnp(&pid, "xdg-open", nullptr, nullptr, argv, environ);
        if (rc != 0) {
            if (error) *error = std::string("cannot start xdg-open: ") + std::strerror(rc);
            return false;
        }
        // Reap the helper when it ends, without making the game wait for the browser.
        std::thread([pid] {
            int status = 0;
            waitpid(pid, &status, 0);
        }).detach();
        return true;
    }
    void SetKeepScreenAwake(bool awake) override {
        if (awake) SDL_DisableScreenSaver();
        else SDL_EnableScreenSaver();
    }
    void SetCursorLocked(bool locked) override {
        if (!window_) return;
        SDL_SetRelativeMouseMode(locked ? SDL_TRUE : SDL_FALSE);
        SDL_SetWindowGrab(window_->handle(), locked ? SDL_TRUE : SDL_FALSE);
    }
    void SetCursorVisible(bool visible) override {
        if (window_) SDL_ShowCursor(visible ? SDL_ENABLE : SDL_DISABLE);
    }
    void SetFullscreen(bool on) override {
        if (window_) window_->SetFullscreen(on);
    }
    glm::ivec2 WindowedSize() const override {
        return window_ && window_->presents() ? window_->windowedSize() : glm::ivec2(0, 0);
    }
    bool SetClipboardText(const std::string& text, std::string* error) override {
        // Offscreen runs have no clipboard to hand the text to; SDL says so.
        if (SDL_SetClipboardText(text.c_str()) == 0) return true;
        if (error) *error = std::string("the clipboard did not take the text: ") + SDL_GetError();
        return false;
    }

private:
    SdlWindow* window_;
};

}  // namespace

std::unique_ptr<PlatformBackend> CreateSdlPlatformBackend(SdlWindow* window) {
    return std::make_unique<SdlPlatformBackend>(window);
}

int SdlEventPump::Poll() {
    SDL_Event e;
    int n = 0;
    while (SDL_PollEvent(&e)) {
        ++n;
        if (e.type == SDL_QUIT) {
            platform_.Quit();
            continue;
        }
        for (auto& l : listeners_)
            if (l(e)) break;
    }
    return n;
}

}  // namespace rb
