// The cross-promotion feed as the game reads it: the feed manager downloads the feed (here from a
// transport that answers with the fuzz input), filters its three sections and fetches the picture of
// one full-screen ad. Any feed gives lists of valid ads, never a crash; a feed from the web never
// leads the game to a local file; lists stay readable after a newer feed replaced the document.
//
// An input holds up to three feeds, separated by a line "--next-feed--", downloaded one after the
// other by the same manager, like a manager that is asked again.
#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/engine.h"
#include "engine/core/settings.h"
#include "engine/net/net_system.h"
#include "engine/net/url.h"
#include "game/crosspromo/cp_manager.h"
#include "tests/engine/net/test_pictures.h"
#include "tests/fuzz/fuzz_check.h"

namespace {

constexpr const char* kServer = "https://cp.example";
constexpr const char* kOwnId = "com.korvamix.ridgeback";
constexpr std::string_view kSeparator = "\n--next-feed--\n";

// A small PNG for every picture request.
const std::string& TinyPng() {
    static const std::string png = rb::testing::MakePng(4, 3);
    return png;
}

struct Shared {
    std::mutex mu;
    std::string feed;
    std::vector<std::string> asked;  // every address the transport was asked for
};

class FeedTransport : public rb::Transport {
public:
    explicit FeedTransport(std::shared_ptr<Shared> s) : s_(std::move(s)) {}
    rb::FetchOutcome Fetch(const rb::FetchJob& job, const std::atomic<bool>&) override {
        std::lock_guard lock(s_->mu);
        s_->asked.push_back(job.url);
        rb::FetchOutcome out{rb::RequestResult::Success, 200, "", ""};
        out.body = job.url == rb::CPManager::ProductionFeedAddress() ? s_->feed : TinyPng();
        if (out.body.size() > job.limits.maxBodyBytes) out = {rb::RequestResult::DataProcessingError, 200, "too big", ""};
        return out;
    }

private:
    std::shared_ptr<Shared> s_;
};

struct World {
    std::unique_ptr<rb::Engine> engine;
    std::shared_ptr<Shared> shared = std::make_shared<Shared>();
    std::vector<std::string> errors;
};

World& TheWorld() {
    static World* w = [] {
        auto* world = new World;
        using K = rb::Settings::Kind;
        rb::Settings::Define({"app.identifier", kOwnId, K::String, {}, ""});
        rb::Settings::Define({"crosspromo.server", kServer, K::Url, {}, ""});
        rb::Settings::Define({"net.reachable", "1", K::Bool01, {}, ""});
        world->engine = std::make_unique<rb::Engine>();
        world->engine->SetErrorHandler([world](const std::string& where, const std::string& what) {
            world->errors.push_back(where + ": " + what);
        });
        rb::NetSystem::Of(*world->engine).SetTransport(std::make_unique<FeedTransport>(world->shared));
        return world;
    }();
    return *w;
}

bool IsValidAd(pugi::xml_node n) {
    return n.type() == pugi::node_element && std::string_view(n.name()) == "ad" && n.child("imagelink") &&
           n.child("storelink") && n.child("identifier");
}

// Reads every node of a list, as the views do when they show an ad.
void CheckList(const rb::CPManager::AdNodes& list, bool ready) {
    if (!ready) return;
    FUZZ_CHECK(!list.empty());
    for (pugi::xml_node ad : list) {
        FUZZ_CHECK(IsValidAd(ad));
        const std::string id = rb::CPManager::AdText(ad, "identifier");
        FUZZ_CHECK(id != kOwnId);
        (void)rb::CPManager::AdText(ad, "storelink");
        (void)rb::CPManager::AdText(ad, "imagelink");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    World& w = TheWorld();
    rb::Engine& engine = *w.engine;
    const std::string_view all(reinterpret_cast<const char*>(data), size);

    rb::CPManager& m = rb::CPManager::Instance();
    size_t pos = 0;
    for (int round = 0; round < 3 && pos <= all.size(); ++round) {
        size_t end = all.find(kSeparator, pos);
        if (end == std::string_view::npos) end = all.size();
        {
            std::lock_guard lock(w.shared->mu);
            w.shared->feed.assign(all.substr(pos, end - pos));
            w.shared->asked.clear();
        }
        pos = end + kSeparator.size();

        m.InitializeCrossPromotion();
        // The feed arrives on the next frame, its picture on the one after.
        for (int f = 0; f < 3; ++f) engine.Frame();

        CheckList(m.GetBannerIconAdsList(), m.BannerIconAdNodeStatus());
        CheckList(m.GetBannerRectAdsList(), m.BannerRectAdNodeStatus());
        CheckList(m.InterstitialAdsList, m.IsInterstitialAdsNodeReady);
        if (m.IsInterstitialAdReady()) FUZZ_CHECK(m.GetInterstitialAdImage() != nullptr);
        // RB_FUZZ_VERBOSE=1 with a single input: what the manager made of each feed.
        static const bool verbose = std::getenv("RB_FUZZ_VERBOSE") != nullptr;
        if (verbose)
            std::fprintf(stderr, "feed %d: icons %zu rect %zu interstitial %zu picture %d\n", round,
                         m.GetBannerIconAdsList().size(), m.GetBannerRectAdsList().size(), m.InterstitialAdsList.size(),
                         m.IsInterstitialAdReady() ? 1 : 0);
        std::lock_guard lock(w.shared->mu);
        for (const std::string& url : w.shared->asked) {
            const std::string scheme = rb::UrlScheme(url);
            FUZZ_CHECK(scheme == "http" || scheme == "https");  // a web feed never reaches a local file
        }
    }
    FUZZ_CHECK(w.errors.empty());

    // The next input starts with a new manager.
    engine.Destroy(&m.gameObject());
    engine.Frame();
    FUZZ_CHECK(rb::CPManager::instance.get() == nullptr);
    return 0;
}
