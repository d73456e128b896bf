#include "app/app_settings.h"

#include <cstdlib>

#include "engine/core/settings.h"
#include "engine/platform/platform.h"
#include "game/scenes/truck_data.h"

namespace rb::app {

std::filesystem::path AssetsDir() { return game::GameAssetsDir(); }

std::filesystem::path DefaultDataDir() {
    if (const char* x = std::getenv("XDG_DATA_HOME"); x && *x == '/') return std::filesystem::path(x) / "ridgeback";
    if (const char* h = std::getenv("HOME"); h && *h) return std::filesystem::path(h) / ".local/share/ridgeback";
    return std::filesystem::current_path() / ".ridgeback-data";
}

namespace {
// Pages the game opens for the player in the desktop's handler: refused at start-up by the rule that
// opening them follows, instead of every click doing nothing.
std::string OpenableAddress(std::string_view v) {
    std::string why;
    return Platform::IsAllowedUrl(v, &why) ? "" : why;
}
}  // namespace

void DefineSettings(const std::filesystem::path& assets) {
    using K = Settings::Kind;
    const std::string id = "com.korvamix.ridgeback";
    const std::vector<std::string> opened = {"http", "https", "market"};
    Settings::Define({"app.identifier", id, K::String, {}, "the game's package identifier"});
    Settings::Define({"store.page", "market://details?id=" + id, K::Url, opened, "the game's own store page",
                      OpenableAddress});
    Settings::Define({"share.link", "https://play.google.com/store/apps/details?id=" + id, K::Url, {},
                      "the text of the share message"});
    Settings::Define({"privacy.page", "https://korvamix.example/privacy-policy", K::Url, opened, "privacy-policy page",
                      OpenableAddress});
    // The feed may be a local file (the sample one is); an unreachable server is fine: the game starts offline.
    Settings::Define({"crosspromo.server", "file://" + (assets / "crosspromo" / "feed.xml").string(), K::Url,
                      {"http", "https", "file"}, "address of the cross-promotion feed"});
    Settings::Define({"consent.region", "non-eea", K::Choice, {"non-eea", "eea", "unknown"}, "consent region"});
    Settings::Define({"ads.fill", "1", K::Bool01, {}, "the stand-in ad network fills requests"});
    Settings::Define({"ads.latency", "0.5", K::Number, {}, "seconds before an ad load or consent update completes"});
    Settings::Define({"ads.failshow", "0", K::Bool01, {}, "the stand-in ad network fails to show ads"});
    Settings::Define({"net.reachable", "1", K::Bool01, {}, "the network can be reached"});
    // Headless and offscreen runs deliver a download on a fixed frame and wait for it there; a server
    // that sends nothing would hold a scripted run for the transfer's whole 30 s time-out.
    Settings::Define({"net.wait", "5", K::Number, {},
                      "headless and offscreen runs: longest wall-clock wait in seconds for a download due in a "
                      "frame, after which it fails as timed out"});
    Settings::Define({"audio.music", "1", K::Fraction, {}, "scales the music for this run, over the player's volume"});
    Settings::Define({"audio.effects", "1", K::Fraction, {}, "scales every other sound for this run, over the player's volume"});
}

}  // namespace rb::app
