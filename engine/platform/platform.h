#pragma once
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/engine.h"

namespace rb {

// How the app runs: a window, frames drawn without a display, or no pictures at all.
enum class DisplayMode { Windowed, Offscreen, Headless };

// What the operating system does for the platform layer. The SDL one lives in
// engine_platform_sdl; the default records the calls and does nothing, for headless runs and tests.
class PlatformBackend {
public:
    virtual ~PlatformBackend() = default;
    // The address was checked already (scheme http, https or market).
    virtual bool OpenUrl(const std::string& url, std::string* error) = 0;
    virtual void SetKeepScreenAwake(bool awake) = 0;
    virtual void SetCursorLocked(bool locked) = 0;   // hidden, held in the window, relative motion
    virtual void SetCursorVisible(bool visible) = 0;
    // The desktop's share: the text goes to the clipboard for the player to paste where they like.
    virtual bool SetClipboardText(const std::string& text, std::string* error) = 0;
    // Full screen at the desktop's own resolution, or back to the window. Backends without a window
    // (headless, offscreen pictures of a set size) keep only the wish.
    virtual void SetFullscreen(bool on) { (void)on; }
    // The size of the window when it is not full screen, in window units; 0 x 0 without a window.
    virtual glm::ivec2 WindowedSize() const { return {0, 0}; }
};

std::unique_ptr<PlatformBackend> CreateRecordingPlatformBackend();

// Platform operations for the game: opening an address, keeping the screen awake, the cursor,
// quitting. One per engine (Engine::System<Platform>()).
class Platform : public EngineSystem {
public:
    Platform();
    static Platform& Current();

    void SetBackend(std::unique_ptr<PlatformBackend> backend);

    // Opens the address with the desktop's handler, without a shell. Only http, https and market
    // addresses are opened; anything else is refused with a reason.
    bool OpenUrl(std::string_view url, std::string* error = nullptr);
    static bool IsAllowedUrl(std::string_view url, std::string* why = nullptr);
    // Every address handed to the backend, in order (automation and tests read it).
    const std::vector<std::string>& openedUrls() const { return opened_; }

    // Shares a message (a subject and its text, of a MIME type such as "text/plain"). The desktop has no
    // share sheet, so the text goes to the clipboard; true when it got there. Every message is
    // recorded in order (automation and tests read it), whether or not the clipboard took it.
    struct SharedText {
        std::string type, subject, text;
    };
    bool ShareText(std::string_view type, std::string_view subject, std::string_view text, std::string* error = nullptr);
    const std::vector<SharedText>& sharedTexts() const { return shared_; }

    void SetKeepScreenAwake(bool awake);
    bool keepScreenAwake() const { return awake_; }
    void SetCursorLocked(bool locked);
    bool cursorLocked() const { return locked_; }
    void SetCursorVisible(bool visible);
    bool cursorVisible() const { return visible_; }
    void SetFullscreen(bool on);
    bool fullscreen() const { return fullscreen_; }
    glm::ivec2 windowedSize() const { return backend_->WindowedSize(); }

    // Asks the app to end after the current frame; the main loop reads quitRequested().
    void Quit() {
        quit_ = true;
        if (Engine* e = Engine::CurrentOrNull()) e->RequestQuit();  // the main loop reads the engine's flag
    }
    bool quitRequested() const { return quit_; }

private:
    std::unique_ptr<PlatformBackend> backend_;
    std::vector<std::string> opened_;
    std::vector<SharedText> shared_;
    bool awake_ = false;
    bool locked_ = false;
    bool visible_ = true;
    bool fullscreen_ = false;
    bool quit_ = false;
};

// Short forms for game code.
struct Application {
    static bool OpenURL(std::string_view url) { return Platform::Current().OpenUrl(url); }
    static void Quit() { Platform::Current().Quit(); }
    static void SetKeepScreenAwake(bool awake) { Platform::Current().SetKeepScreenAwake(awake); }
    static void SetCursorLocked(bool locked) { Platform::Current().SetCursorLocked(locked); }
    static void SetCursorVisible(bool visible) { Platform::Current().SetCursorVisible(visible); }
};

// Folders after the XDG base directory rules: $XDG_DATA_HOME/<app> (else ~/.local/share/<app>),
// $XDG_CONFIG_HOME/<app> (else ~/.config/<app>), $XDG_CACHE_HOME/<app> (else ~/.cache/<app>).
// Relative XDG values are ignored, as the rules say. Without a home folder: ./<app>-data.
std::filesystem::path DataFolder(std::string_view app = "ridgeback");
std::filesystem::path ConfigFolder(std::string_view app = "ridgeback");
std::filesystem::path CacheFolder(std::string_view app = "ridgeback");
// Creates the folder with its parents; false with a message when it cannot be made or is a file.
bool EnsureFolder(const std::filesystem::path& folder, std::string* error = nullptr);

}  // namespace rb
