/*
 * Drives the cross-promotion manager through its whole path: the server setting gives a feed
 * address, the feed is downloaded and parsed, its sections are filtered into ad lists, and one
 * full-screen ad is picked and its picture fetched. Feeds come from the sample feed, a local HTTP
 * server or an in-memory transport that can hold answers back. Settings, routes and transports
 * must be in place before the feed is started, and results show only after frames have run. The
 * manager is one object per process with lists that outlast a download, so the table test builds a
 * new engine for each case.
 */
#include <condition_variable>
#include <map>
#include <mutex>
#include <set>
#include <thread>

#include "engine/net/net_system.h"
#include "game/crosspromo/cp_manager.h"
#include "tests/engine/net/local_http_server.h"
#include "tests/engine/net/test_pictures.h"
#include "tests/game/crosspromo/crosspromo_fixture.h"

namespace rb {
namespace {

using testing::Ad;
using testing::LocalHttpServer;
using Response = LocalHttpServer::Response;

class CPManagerTest : public testing::CrossPromoTest {};

TEST_F(CPManagerTest, SampleFeedIsReadyOutOfTheBox) {
    CPManager& m = StartFeed(testing::SampleFeedUrl());
    // Waits for the picture, the last step of the path, so the feed has been read and filtered by
    // the time the lists are checked.
    ASSERT_GT(RunUntil([&] { return m.IsInterstitialAdReady(); }), 0);
    EXPECT_TRUE(m.BannerIconAdNodeStatus());
    EXPECT_TRUE(m.BannerRectAdNodeStatus());
    // A set, so the order of the ads in the feed does not matter.
    std::set<std::string> icons;
    for (auto ad : m.GetBannerIconAdsList()) icons.insert(ad.child("identifier").text().get());
    // The feed's entry for this game itself is dropped.
    EXPECT_EQ(icons, (std::set<std::string>{"com.korvamix.hillhauler", "com.korvamix.tractorfarm",
                                            "com.korvamix.harbourcrane"}));
    EXPECT_EQ(m.GetBannerRectAdsList().size(), 2u);
    EXPECT_EQ(m.InterstitialAdsList.size(), 3u);
    ASSERT_NE(m.GetInterstitialAdImage(), nullptr);
    EXPECT_EQ(m.GetInterstitialAdImage()->width, 640);
    EXPECT_EQ(m.GetInterstitialAdImage()->height, 360);
    // A search that may only match at position 0, in other words a starts-with test. Which of the
    // three ads was picked is left to chance, so only the part their links share can be checked.
    EXPECT_EQ(m.GetInterstitialAdStoreLink().rfind("market://details?id=com.korvamix.", 0), 0u);
    EXPECT_TRUE(errors_.empty());
}

TEST_F(CPManagerTest, FeedAddressFromTheServerSetting) {
    struct Case {
        const char* server;
        const char* production;
        const char* testing;
    };
    // A bare server address gets the standard feed path, and a trailing slash is not doubled. An
    // address that names a feed file is used unchanged for production, query included, while the
    // testing address swaps the last path part for cpadstesting.xml and drops the query:
    // /feeds/house.xml?v=2 gives /feeds/cpadstesting.xml.
    const Case cases[] = {
        {"https://cp.korvamix.example", "https://cp.korvamix.example/cp/xmls/googlecpads.xml",
         "https://cp.korvamix.example/cp/xmls/cpadstesting.xml"},
        {"https://cp.korvamix.example/", "https://cp.korvamix.example/cp/xmls/googlecpads.xml",
         "https://cp.korvamix.example/cp/xmls/cpadstesting.xml"},
        {"file:///opt/rb/assets/crosspromo/feed.xml", "file:///opt/rb/assets/crosspromo/feed.xml",
         "file:///opt/rb/assets/crosspromo/cpadstesting.xml"},
        {"https://cdn.example/feeds/house.xml?v=2", "https://cdn.example/feeds/house.xml?v=2",
         "https://cdn.example/feeds/cpadstesting.xml"},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(Settings::Set("crosspromo.server", c.server), "");
        EXPECT_EQ(CPManager::ProductionFeedAddress(), c.production) << c.server;
        EXPECT_EQ(CPManager::TestingFeedAddress(), c.testing) << c.server;
    }
    // A new manager starts on the testing feed and switches to production when it comes into being.
    ASSERT_EQ(Settings::Set("crosspromo.server", "https://cp.korvamix.example"), "");
    // Built directly and not through Instance(), so it still has the testing address it was
    // constructed with.
    EXPECT_EQ(CPManager().CpAdsXmlFileLink, "https://cp.korvamix.example/cp/xmls/cpadstesting.xml");
    EXPECT_EQ(CPManager::Instance().CpAdsXmlFileLink, "https://cp.korvamix.example/cp/xmls/googlecpads.xml");
}

TEST_F(CPManagerTest, OneManagerPerProcess) {
    CPManager& a = CPManager::Instance();
    CPManager& b = CPManager::Instance();
    EXPECT_EQ(&a, &b);
    int named = 0;
    // Each comparison adds 0 or 1. A total of one shows that the second Instance() call did not
    // put another object into the persistent scene.
    for (const auto& o : engine_->persistentScene().objects()) named += o->name() == "CPManager";
    EXPECT_EQ(named, 1);

    // A copy placed in a scene destroys its own object; the first manager stays and survives loads.
    engine_->RegisterScene(0, "ConsentScene", [](Scene& s) { s.CreateObject("CPManager")->AddComponent<CPManager>(); });
    engine_->RegisterScene(1, "MainScene", [](Scene&) {});
    engine_->StartScene(0);
    engine_->Frame();
    EXPECT_EQ(CPManager::instance.get(), &a);
    // The whole object has to be gone from the scene, not just its manager component.
    EXPECT_EQ(engine_->activeScene().Find("CPManager"), nullptr);
    engine_->LoadScene(1);
    engine_->Frame();
    EXPECT_EQ(&CPManager::Instance(), &a);
}

struct FeedCase {
    const char* name;
    Response feed;
    // The interstitial flag only says that the section held a valid ad. It stays true when the
    // picture cannot be loaded, which is why the picture has its own column.
    bool icon, rect, interstitial;  // section flags afterwards
    size_t icons;                   // ads in the icon list
    bool picture;                   // the full-screen picture is ready
};

// The server's pictures and the feeds that point to them.
class FeedEdgeCases : public CPManagerTest {
protected:
    void SetUp() override {
        CPManagerTest::SetUp();
        server_.Route("/pics/full.png", {200, testing::MakePng(64, 36), {}});
        server_.Route("/pics/page.png", {200, "<html><body>not a picture</body></html>", {}});
        // A header claiming 400 million pixels, about 1.6 GB at four bytes each. It has to be
        // refused on the claimed size, before memory for the pixels is set aside.
        server_.Route("/pics/enormous.png", {200, testing::PngHeaderClaiming(20000, 20000), {}});
        // A proper small picture followed by 5 MiB of zeros. The start would decode, so it is the
        // size above the 4 MiB limit that must rule it out.
        server_.Route("/pics/heavy.png", {200, testing::MakePng(8, 8) + std::string(size_t{5} << 20, '\0'), {}});
    }
    int PictureHits() const {
        int n = 0;
        // The same four paths that SetUp routes. A picture added there has to be added here too,
        // or its downloads go uncounted.
        for (const char* p : {"/pics/full.png", "/pics/page.png", "/pics/enormous.png", "/pics/heavy.png"})
            n += server_.Hits(p);
        return n;
    }
    // Lives for the whole test, across every new engine, so its hit counts add up over all cases
    // of a table.
    LocalHttpServer server_;
};

// The inner text goes in unescaped, so cases can pass comments, stray text or wrong elements as
// they are. Section does the same with its name, which lets a case use the wrong capitals.
std::string Feed(const std::string& inner) { return "<?xml version=\"1.0\"?><cpads>" + inner + "</cpads>"; }
std::string Section(const std::string& name, const std::string& ads) { return "<" + name + ">" + ads + "</" + name + ">"; }

TEST_F(FeedEdgeCases, BadFeedsShowNothingAndNeverFail) {
    const std::string good = Ad("com.korvamix.tractorfarm", "/pics/full.png", "market://details?id=com.korvamix.tractorfarm");
    const std::string all = Section("bannericonads", good) + Section("bannerrectads", good) + Section("interstitialads", good);
    auto ok = [](std::string body) { return Response{200, std::move(body), {{"Content-Type", "text/xml"}}}; };
    // Everything but the picture link is valid, so the section counts as ready and only the
    // picture can fail.
    auto withPicture = [](const std::string& link) {
        return Feed(Section("interstitialads", Ad("com.korvamix.tractorfarm", link, "market://details?id=x")));
    };

    // The broken feeds mostly contain a perfectly good ad, so accepting any part of them would
    // show up in the flags. The comment in the first oversized feed alone fills 1,048,576 bytes.
    // The chunked one has a complete feed at its start and only spaces after it; chunked answers
    // announce no length, so the limit has to be applied while the body arrives. In the last
    // section case, the empty first section hides the good second one.
    const FeedCase cases[] = {
        {"all three sections", ok(Feed(all)), true, true, true, 1, true},
        {"error status 404", {404, Feed(all), {}}, false, false, false, 0, false},
        {"error status 500", {500, Feed(all), {}}, false, false, false, 0, false},
        {"not XML", ok("this is not a feed"), false, false, false, 0, false},
        {"JSON", ok("{\"bannericonads\": []}"), false, false, false, 0, false},
        {"cut short", ok("<cpads><bannericonads>" + good), false, false, false, 0, false},
        {"over 1 MiB", ok("<cpads><!--" + std::string(size_t{1} << 20, '-') + "-->" + all + "</cpads>"), false, false,
         false, 0, false},
        {"over 1 MiB, sent in chunks", {200, Feed(all) + std::string(size_t{1} << 20, ' '), {}, /*chunked=*/true}, false,
         false, false, 0, false},
        {"empty root", ok("<cpads/>"), false, false, false, 0, false},
        {"a web page", ok("<html><body><p>Maintenance</p></body></html>"), false, false, false, 0, false},
        {"only rectangles", ok(Feed(Section("bannerrectads", good))), false, true, false, 0, false},
        {"icon ad without storelink",
         ok(Feed(Section("bannericonads", "<ad><identifier>a</identifier><imagelink>/pics/full.png</imagelink></ad>"))),
         false, false, false, 0, false},
        {"comment, text and two valid ads",
         ok(Feed(Section("bannericonads", "<!-- note -->stray text" + good + "<other/>" + good))), true, false, false, 2,
         false},
        {"only ad promotes this game",
         ok(Feed(Section("bannericonads", Ad("com.korvamix.ridgeback", "/pics/full.png", "market://x")))), false, false,
         false, 0, false},
        {"empty identifiers stay",
         ok(Feed(Section("bannericonads",
                         Ad("", "/pics/full.png", "market://a") +
                             "<ad><identifier/><imagelink>/pics/full.png</imagelink><storelink>market://b</storelink></ad>"))),
         true, false, false, 2, false},
        {"identifiers compare case-sensitively",
         ok(Feed(Section("bannericonads", Ad("COM.KORVAMIX.RIDGEBACK", "/pics/full.png", "market://a")))), true, false,
         false, 1, false},
        {"not ads", ok(Feed(Section("bannericonads", "<Ad>" + good + "</Ad><ad></ad><ad>text</ad>"))), false, false,
         false, 0, false},
        {"section names are case-sensitive", ok(Feed(Section("BannerIconAds", good))), false, false, false, 0, false},
        {"first section of a name counts",
         ok(Feed(Section("bannericonads", "<ad/>") + Section("bannericonads", good))), false, false, false, 0, false},
        {"missing picture", ok(withPicture("/pics/none.png")), false, false, true, 0, false},
        {"picture that is a web page", ok(withPicture("/pics/page.png")), false, false, true, 0, false},
        {"picture claiming 20000x20000", ok(withPicture("/pics/enormous.png")), false, false, true, 0, false},
        {"picture over 4 MiB", ok(withPicture("/pics/heavy.png")), false, false, true, 0, false},
        {"local file from a web feed", ok(withPicture(testing::SamplePictureUrl("full_tractor.png"))), false, false,
         true, 0, false},
        {"script link", ok(withPicture("javascript:alert(1)")), false, false, true, 0, false},
        {"empty picture link", ok(withPicture("")), false, false, true, 0, false},
    };
    for (const FeedCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A manager keeps the lists of sections that a later feed lacks, so without a new engine
        // the ads of one case would leak into the next.
        NewEngine(1);
        server_.Route("/cp/xmls/googlecpads.xml", c.feed);
        CPManager& m = StartFeed(server_.Url(""));
        // A fixed number of frames, because many cases expect nothing to happen and so offer no
        // condition to wait for.
        engine_->RunFrames(6);
        EXPECT_EQ(m.BannerIconAdNodeStatus(), c.icon);
        EXPECT_EQ(m.BannerRectAdNodeStatus(), c.rect);
        // Reads the section flag directly, since IsInterstitialAdReady() answers for the picture.
        EXPECT_EQ(m.IsInterstitialAdsNodeReady, c.interstitial);
        EXPECT_EQ(m.GetBannerIconAdsList().size(), c.icons);
        EXPECT_EQ(m.IsInterstitialAdReady(), c.picture);
        EXPECT_EQ(m.GetInterstitialAdImage() != nullptr, c.picture);
        // The streamed text is evaluated only when the check fails, so front() is never called on
        // an empty list.
        EXPECT_TRUE(errors_.empty()) << errors_.front();
    }
    // Exactly one request per case: the manager does not ask again after an error, a bad body or
    // an oversized one.
    EXPECT_EQ(server_.Hits("/cp/xmls/googlecpads.xml"), static_cast<int>(std::size(cases)));
}

TEST_F(FeedEdgeCases, NoPictureDownloadWithoutFullScreenSection) {
    server_.Route("/cp/xmls/googlecpads.xml",
                  {200, Feed(Section("bannericonads", Ad("a", "/pics/full.png", "market://a"))), {}});
    CPManager& m = StartFeed(server_.Url(""));
    engine_->RunFrames(6);
    // Shows that the feed did arrive, so the zero below is not just the result of a failed
    // download.
    EXPECT_TRUE(m.BannerIconAdNodeStatus());
    EXPECT_EQ(PictureHits(), 0);  // banners fetch their own pictures; the manager fetched none
}

TEST_F(FeedEdgeCases, UnreachableServerOrNetwork) {
    int closedPort = 0;
    {
        // Takes a free port and gives it back at the end of the block, which leaves a valid port
        // number with no server behind it.
        LocalHttpServer gone;
        closedPort = gone.port();
    }
    CPManager& m = StartFeed("http://127.0.0.1:" + std::to_string(closedPort));
    engine_->RunFrames(6);
    EXPECT_FALSE(m.BannerIconAdNodeStatus() || m.BannerRectAdNodeStatus() || m.IsInterstitialAdsNodeReady ||
                 m.IsInterstitialAdReady());

    // With the network down even the shipped feed stays unread: it stands in for the server.
    NewEngine(1);
    // Has to be set before the feed is started, so that the very first request already meets the
    // missing network.
    ASSERT_EQ(Settings::Set("net.reachable", "0"), "");
    CPManager& offline = StartFeed(testing::SampleFeedUrl());
    engine_->RunFrames(6);
    EXPECT_FALSE(offline.BannerIconAdNodeStatus() || offline.IsInterstitialAdReady());
    EXPECT_TRUE(errors_.empty());
}

TEST_F(FeedEdgeCases, EachChoiceHasEqualChance) {
    CPManager& m = StartFeed(testing::SampleFeedUrl());
    ASSERT_GT(RunUntil([&] { return m.IsInterstitialAdReady(); }), 0);
    std::map<std::string, int> picks;
    for (int i = 0; i < 300; ++i) {
        m.LoadInterstitialAd();
        // A new pick withdraws the old picture at once, without waiting for a frame. Otherwise the
        // previous ad's picture would be offered with the new ad's link.
        EXPECT_FALSE(m.IsInterstitialAdReady());
        ++picks[m.GetInterstitialAdStoreLink()];
    }
    // Three different links also mean that no ad was left out.
    ASSERT_EQ(picks.size(), 3u);
    for (auto& [link, n] : picks) {
        // With three ads, 300 picks give 100 each on average with a standard deviation of about 8.
        // The band of 30 either way is more than three times that, wide enough for chance but not
        // for a lopsided choice.
        EXPECT_GE(n, 70) << link;
        EXPECT_LE(n, 130) << link;
    }
    // After 300 picks in a row without a frame between them, the last one must still get its
    // picture.
    ASSERT_GT(RunUntil([&] { return m.IsInterstitialAdReady(); }), 0);
}

// Serves the feed and pictures from memory; pictures whose address is in `held` wait until released.
class HoldingTransport : public Transport {
public:
    // Shared between the test and the transport. The net system takes ownership of the transport,
    // and the test still needs a way to release addresses afterwards.
    struct Shared {
        // Guards the held set, which the test changes while a worker reads it. The bodies are
        // filled before the transport is installed and are not changed after that.
        std::mutex mu;
        std::condition_variable cv;
        std::map<std::string, std::string> bodies;
        std::set<std::string> held;
        // Only removes the address. A waiting Fetch wakes at least every millisecond to look
        // again, so no notification is needed, and a cancel is noticed the same way. Releasing an
        // address that is not held does nothing.
        void Release(const std::string& url) {
            std::lock_guard lock(mu);
            held.erase(url);
        }
    };
    explicit HoldingTransport(std::shared_ptr<Shared> s) : s_(std::move(s)) {}
    FetchOutcome Fetch(const FetchJob& job, const std::atomic<bool>& cancel) override {
        // A unique_lock, because the wait has to give up the mutex while it sleeps; otherwise
        // Release could never get in.
        std::unique_lock lock(s_->mu);
        while (s_->held.count(job.url) && !cancel.load()) s_->cv.wait_for(lock, std::chrono::milliseconds(1));
        auto it = s_->bodies.find(job.url);
        // An address without a body answers like a server that does not have the file.
        if (it == s_->bodies.end()) return {RequestResult::ProtocolError, 404, "not found", ""};
        return {RequestResult::Success, 200, "", it->second};
    }

private:
    std::shared_ptr<Shared> s_;
};

// Only the newest choice may complete, so picture and store link always belong to the same ad, even
// when an older picture arrives last.
TEST_F(CPManagerTest, PictureAlwaysMatchesItsStoreLink) {
    auto shared = std::make_shared<HoldingTransport::Shared>();
    std::string ads;
    // The picture's width doubles as the ad's identity: w10.png is 10 pixels wide and belongs to
    // the link ending in app10. The final check can therefore tell from the decoded picture alone
    // which ad it came from.
    for (int w : {10, 20}) {
        const std::string pic = "https://cp.example/w" + std::to_string(w) + ".png";
        shared->bodies[pic] = testing::MakePng(w, 5);
        ads += Ad("app" + std::to_string(w), pic, "market://details?id=app" + std::to_string(w));
    }
    shared->bodies["https://cp.example/cp/xmls/googlecpads.xml"] = Feed(Section("interstitialads", ads));
    // Installed before the feed is started, because the feed itself is served from these bodies
    // too.
    NetSystem::Of(*engine_).SetTransport(std::make_unique<HoldingTransport>(shared));
    NetSystem::Of(*engine_).SetDelivery(NetDelivery::WhenDone);

    // Answers reach the game on the first frame after the worker hands them over; the test waits for
    // that hand-over, however long the worker takes.
    auto framesUntil = [&](const std::function<bool()>& done) {
        while (!done()) {
            // Lets the worker thread run, since the loop would otherwise only spin through frames.
            std::this_thread::yield();
            engine_->Frame();
        }
    };
    CPManager& m = StartFeed("https://cp.example");
    framesUntil([&] { return m.IsInterstitialAdReady(); });
    // The two picks of a round are the same ad half of the time, and such a round proves little.
    // Over eight rounds the chance of never getting two different ads is 1 in 256.
    for (int round = 0; round < 8; ++round) {
        {
            std::lock_guard lock(shared->mu);
            // Both pictures are held before either pick, so the order of the answers is decided by
            // the releases below and not by timing.
            shared->held = {"https://cp.example/w10.png", "https://cp.example/w20.png"};
        }
        m.LoadInterstitialAd();
        const std::string first = m.GetInterstitialAdStoreLink();
        m.LoadInterstitialAd();
        const std::string second = m.GetInterstitialAdStoreLink();
        // Takes the last two digits of a store link, so a link ending in app20 gives the address
        // of w20.png.
        auto picture = [](const std::string& link) { return "https://cp.example/w" + link.substr(link.size() - 2) + ".png"; };
        // The newer answer first, then the older one.
        shared->Release(picture(second));
        // When the picks differ, the older picture is still held here, so the newer one must
        // become ready without it.
        framesUntil([&] { return m.IsInterstitialAdReady(); });
        shared->Release(picture(first));
        // Until the older request is gone: dropped at once when its routine was stopped, or else
        // delivered once the worker answers.
        framesUntil([&] { return NetSystem::Of(*engine_).pendingCount() == 0; });
        // Two more frames give a late answer the chance to do its damage before the checks.
        engine_->RunFrames(2);
        EXPECT_EQ(m.GetInterstitialAdStoreLink(), second) << "first pick " << first;
        // If the older answer had won, a picture 10 pixels wide would be standing under the link
        // for app20, or the other way round.
        EXPECT_EQ(m.GetInterstitialAdStoreLink(),
                  "market://details?id=app" + std::to_string(m.GetInterstitialAdImage()->width));
    }
}

// A second download without a full-screen section keeps the earlier list and picks from it again;
// the list's nodes must outlive the document the second download replaced.
TEST_F(FeedEdgeCases, LaterDownloadKeepsListsOfMissingSections) {
    server_.Route("/cp/xmls/googlecpads.xml",
                  {200, Feed(Section("interstitialads", Ad("a", "/pics/full.png", "market://details?id=a"))), {}});
    CPManager& m = StartFeed(server_.Url(""));
    ASSERT_GT(RunUntil([&] { return m.IsInterstitialAdReady(); }), 0);
    EXPECT_EQ(server_.Hits("/pics/full.png"), 1);

    server_.Route("/cp/xmls/googlecpads.xml",
                  {200, Feed(Section("bannerrectads", Ad("b", "/pics/full.png", "market://details?id=b"))), {}});
    // Downloads the feed again into the same manager, which is what makes the kept lists visible.
    m.InitializeCrossPromotion();
    engine_->RunFrames(6);
    EXPECT_TRUE(m.BannerRectAdNodeStatus());
    EXPECT_TRUE(m.IsInterstitialAdsNodeReady);
    EXPECT_TRUE(m.IsInterstitialAdReady());
    // The second hit comes from picking again: the kept list gives the same ad, and its picture is
    // fetched anew.
    EXPECT_EQ(server_.Hits("/pics/full.png"), 2);
    ASSERT_EQ(m.InterstitialAdsList.size(), 1u);
    // pugi nodes are only handles into their document's memory. Reading the link here goes through
    // the first document, which the second download has replaced.
    EXPECT_EQ(CPManager::AdText(m.InterstitialAdsList[0], "storelink"), "market://details?id=a");

    // A section found again with no valid ad is not ready any more.
    server_.Route("/cp/xmls/googlecpads.xml", {200, Feed(Section("interstitialads", "<ad/>")), {}});
    // Unlike the missing section before, this one is present but has no usable ad, and that clears
    // the flag instead of keeping the earlier state.
    m.InitializeCrossPromotion();
    engine_->RunFrames(6);
    EXPECT_FALSE(m.IsInterstitialAdsNodeReady);
}

TEST_F(CPManagerTest, FilterPrunesTheDocumentInPlace) {
    CPManager& m = CPManager::Instance();
    // Filled by hand, without a download. The section holds an element that is not an ad, an ad
    // for this game itself, and a valid ad whose fields are in another order with an extra one at
    // the end. Only the last may stay.
    ASSERT_TRUE(m.CpAdsXml->load_string(
        "<cp><bannerrectads><x/><ad><identifier>com.korvamix.ridgeback</identifier><imagelink>i</imagelink>"
        "<storelink>s</storelink></ad><ad><storelink>s</storelink><identifier>o</identifier><imagelink>i</imagelink>"
        "<extra/></ad></bannerrectads></cp>"));
    pugi::xml_node section = m.CpAdsXml->document_element().child("bannerrectads");
    EXPECT_TRUE(m.FilterAndSetupAdNode("bannerrectads", section));
    // The handle points into the document, so the removals are visible through it: three children
    // before, one after.
    EXPECT_EQ(std::distance(section.begin(), section.end()), 1);
    ASSERT_EQ(m.GetBannerRectAdsList().size(), 1u);
    // Node equality compares identity and not content, so the list must refer to the very node in
    // the document and not to a copy.
    EXPECT_EQ(m.GetBannerRectAdsList()[0], section.first_child());
    EXPECT_FALSE(m.FilterAndSetupAdNode("bannerrectads", pugi::xml_node()));
    // The section still holds a valid ad, so it is the unknown name alone that makes this fail.
    EXPECT_FALSE(m.FilterAndSetupAdNode("somethingelse", section));
}

}  // namespace
}  // namespace rb
