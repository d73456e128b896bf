#include "app/app_settings.h"

#include <cstdlib>

#include "engine/core/settings.h"
#include "game/scenes/truck_data.h"

namespace rb::app {

std::filesystem::path AssetsDir() { return game::GameAssetsDir(); }

std::filesystem::path DefaultDataDir() {
    if (const char* x = std::getenv("XDG_DATA_HOME"); x && *x == '/') return std::filesystem::path(x) / "ridgeback";
    if (const char* h = std::getenv("HOME"); h && *h) return std::filesystem::path(h) / ".local/share/ridgeback";
    return std::filesystem::current_path() / ".ridgeback-data";
}

void DefineSettings(const std::filesystem::path& assets) {
    using K = Settings::Kind;
    const std::string id = "com.korvamix.ridgeback";
    Settings::Define({"app.identifier", id, K::String, {}, "the game's package identifier"});
    Settings::Define({"store.page", "market://details?id=" + id, K::Url, {}, "the game's own store page"});
    Settings::Define({"share.link", "https://play.google.com/store/apps/details?id=" + id, K::Url, {},
                      "the text of the share message"});
    Settings::Define({"privacy.page", "https://korvamix.example/privacy-policy", K::Url, {}, "privacy-policy page"});
    Settings::Define({"crosspromo.server", "file://" + (assets / "crosspromo" / "feed.xml").string(), K::Url, {},
                      "address of the cross-promotion feed"});
    Settings::Define({"consent.region", "non-eea", K::Choice, {"non-eea", "eea", "unknown"}, "consent region"});
    Settings::Define({"ads.fill", "1", K::Bool01, {}, "the stand-in ad network fills requests"});
    Settings::Define({"ads.latency", "0.5", K::Number, {}, "seconds before an ad load or consent update completes"});
    Settings::Define({"ads.failshow", "0", K::Bool01, {}, "the stand-in ad network fails to show ads"});
    Settings::Define({"net.reachable", "1", K::Bool01, {}, "the network can be reached"});
}

}  // namespace rb::app
