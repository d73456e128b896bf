/*
 * Gives the game its operating-system services: opening addresses, sharing text, screen and cursor
 * state, and per-user folders. Platform remembers the screen and cursor wishes and forwards them
 * to a replaceable backend, which at first is one that does nothing. An address must pass
 * IsAllowedUrl before it is recorded and handed over. The folder functions need no Platform and
 * only work out paths; EnsureFolder creates them on disk.
 */
#include "engine/platform/platform.h"

#include <cctype>
#include <cstdlib>

namespace rb {

namespace {

// Reports success for addresses and clipboard text without acting on them. The lists of what was
// asked are kept by Platform, not here.
class RecordingBackend : public PlatformBackend {
public:
    bool OpenUrl(const std::string&, std::string*) override { return true; }
    void SetKeepScreenAwake(bool) override {}
    void SetCursorLocked(bool) override {}
    void SetCursorVisible(bool) override {}
    bool SetClipboardText(const std::string&, std::string*) override { return true; }
};

std::string Lower(std::string_view s) {
    std::string out(s);
    // tolower is undefined for negative values, which a plain char can hold, hence the cast to
    // unsigned char.
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

std::filesystem::path XdgFolder(const char* var, const char* fallback, std::string_view app) {
    const char* v = std::getenv(var);
    // An empty variable counts as unset, just like a relative one.
    if (v && *v && std::filesystem::path(v).is_absolute()) return std::filesystem::path(v) / std::string(app);
    const char* home = std::getenv("HOME");
    if (home && *home && std::filesystem::path(home).is_absolute())
        return std::filesystem::path(home) / fallback / std::string(app);
    // Neither the variable nor the fallback is part of this name, so the data, config and cache
    // folders become one and the same here.
    return std::filesystem::current_path() / (std::string(app) + "-data");
}

}  // namespace

std::unique_ptr<PlatformBackend> CreateRecordingPlatformBackend() { return std::make_unique<RecordingBackend>(); }

Platform::Platform() : backend_(CreateRecordingPlatformBackend()) {}

Platform& Platform::Current() { return Engine::Current().System<Platform>(); }

void Platform::SetBackend(std::unique_ptr<PlatformBackend> b) {
    // Null brings back the recording backend, so backend_ is never null and the other methods call
    // it unchecked.
    backend_ = b ? std::move(b) : CreateRecordingPlatformBackend();
    // The new backend takes over the current wishes.
    backend_->SetKeepScreenAwake(awake_);
    backend_->SetCursorLocked(locked_);
    backend_->SetCursorVisible(visible_);
    backend_->SetFullscreen(fullscreen_);
}

bool Platform::IsAllowedUrl(std::string_view url, std::string* why) {
    auto fail = [why](std::string m) {
        if (why) *why = std::move(m);
        return false;
    };
    if (url.empty()) return fail("the address is empty");
    if (url.size() > 4096) return fail("the address is too long");
    // Read as unsigned so that bytes from 0x80 up do not turn negative and get reported as control
    // characters.
    for (unsigned char c : url) {
        if (c <= 0x20 || c == 0x7f) return fail("the address contains spaces or control characters");
        // Characters an address never holds raw (they are percent-encoded in a real one).
        if (c >= 0x80 || std::string_view("`|<>\\\"{}^").find(static_cast<char>(c)) != std::string_view::npos)
            return fail("the address contains characters that must be encoded");
    }
    const size_t colon = url.find(':');
    if (colon == std::string_view::npos || colon == 0) return fail("the address has no scheme");
    // Lowered for the comparison only: "HTTPS:" is accepted, and the address itself is passed on
    // as written.
    const std::string scheme = Lower(url.substr(0, colon));
    // A colon later in the text does not make a scheme: in "/a:b" the slash is refused here.
    for (char c : scheme)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '+' && c != '-' && c != '.')
            return fail("the address has no scheme");
    if (scheme != "http" && scheme != "https" && scheme != "market")
        return fail("addresses of scheme \"" + scheme + "\" are not opened");
    const std::string_view rest = url.substr(colon + 1);
    if (rest.substr(0, 2) != "//" || rest.size() <= 2) return fail("the address has no host");
    if (scheme != "market") {
        // The host ends at the first slash, question mark or hash. For "//a.b/c" that is position
        // 5, so 3 characters are taken, "a.b". With none of them found the length is huge and
        // substr stops at the end.
        const std::string_view host = rest.substr(2, rest.find_first_of("/?#", 2) - 2);
        if (host.empty()) return fail("the address has no host");
    }
    return true;
}

bool Platform::OpenUrl(std::string_view url, std::string* error) {
    std::string why;
    if (!IsAllowedUrl(url, &why)) {
        if (error) *error = why;
        return false;
    }
    // Recorded before the call, so an address the backend fails to open is listed too, while a
    // refused one is not.
    opened_.emplace_back(url);
    return backend_->OpenUrl(std::string(url), error);
}

bool Platform::ShareText(std::string_view type, std::string_view subject, std::string_view text, std::string* error) {
    // Recorded before the check for empty text, so an empty message is listed although it is
    // refused.
    shared_.push_back({std::string(type), std::string(subject), std::string(text)});
    if (text.empty()) {
        if (error) *error = "there is nothing to share";
        return false;
    }
    return backend_->SetClipboardText(std::string(text), error);
}

void Platform::SetKeepScreenAwake(bool awake) {
    awake_ = awake;
    backend_->SetKeepScreenAwake(awake);
}

void Platform::SetCursorLocked(bool locked) {
    locked_ = locked;
    backend_->SetCursorLocked(locked);
}

void Platform::SetCursorVisible(bool visible) {
    visible_ = visible;
    backend_->SetCursorVisible(visible);
}

void Platform::SetFullscreen(bool on) {
    // Unlike the cursor setters, this sends nothing on when the value is unchanged; SetBackend
    // calls the backend directly, so a new one still gets the current state.
    if (on == fullscreen_) return;
    fullscreen_ = on;
    backend_->SetFullscreen(on);
}

std::filesystem::path DataFolder(std::string_view app) { return XdgFolder("XDG_DATA_HOME", ".local/share", app); }
std::filesystem::path ConfigFolder(std::string_view app) { return XdgFolder("XDG_CONFIG_HOME", ".config", app); }
std::filesystem::path CacheFolder(std::string_view app) { return XdgFolder("XDG_CACHE_HOME", ".cache", app); }

bool EnsureFolder(const std::filesystem::path& folder, std::string* error) {
    std::error_code ec;
    // The error-code form does not throw; a folder that cannot be examined counts as not there and
    // falls through to the next steps.
    if (std::filesystem::is_directory(folder, ec)) return true;
    if (std::filesystem::exists(folder, ec)) {
        if (error) *error = folder.string() + " exists and is not a folder";
        return false;
    }
    std::filesystem::create_directories(folder, ec);
    if (ec || !std::filesystem::is_directory(folder)) {
        // The folder can be absent without an error code being set, and then the message carries
        // no reason.
        if (error) *error = "cannot create " + folder.string() + (ec ? ": " + ec.message() : std::string());
        return false;
    }
    return true;
}

}  // namespace rb
