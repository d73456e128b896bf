/*
 * Drives the house-ad views, a small banner and a full-screen ad, through a running engine and
 * checks what the player would see and click. A test starts a small menu scene, steps frames until
 * a view has its picture, then clicks by object name and reads back active flags, labels and the
 * list of opened links. The views get their ads from the shared manager, so feed settings must be
 * in place before the scene starts. Component pointers belong to the loaded scene and have to be
 * looked up again after a reload. Time is counted in frames, 60 to the second.
 */
#include <map>
#include <set>

#include "engine/platform/platform.h"
#include "engine/render/ui_pass.h"
#include "engine/ui/ui_system.h"
#include "game/crosspromo/ad_sprite.h"
#include "game/crosspromo/cp_banner_ad.h"
#include "game/crosspromo/cp_interstitial_ad.h"
#include "game/crosspromo/cp_view_builder.h"
#include "tests/game/crosspromo/crosspromo_fixture.h"

namespace rb {
namespace {

using Kind = CPBannerAd::BannerAdType;

// The icon and rect sets share no link: the tractor game has a web link here and a market link
// there, and the crane game the reverse. A banner that took its ad from the other section is
// therefore caught by its link alone.
const std::set<std::string> kIconLinks = {
    "market://details?id=com.korvamix.hillhauler",
    "https://play.google.com/store/apps/details?id=com.korvamix.tractorfarm",
    "market://details?id=com.korvamix.harbourcrane",
};
const std::set<std::string> kRectLinks = {
    "market://details?id=com.korvamix.tractorfarm",
    "https://play.google.com/store/apps/details?id=com.korvamix.harbourcrane",
};
// These links overlap with both banner sets, so this set shows that the full-screen ad has a known
// link, not which section it came from.
const std::set<std::string> kFullLinks = {
    "market://details?id=com.korvamix.hillhauler",
    "market://details?id=com.korvamix.tractorfarm",
    "market://details?id=com.korvamix.harbourcrane",
};

// A menu-like scene: a canvas with one banner, or with the full-screen view, over a button that must
// stay out of reach while the full-screen ad is up.
class CPViewsTest : public testing::CrossPromoTest {
protected:
    // The scene function keeps its own copy of build, because LoadScene(1) needs to build the same
    // scene again long after this call has returned. The feed download is started before the
    // scene, so the views come up with the manager already initialized.
    void StartMenu(std::function<void(GameObject& canvas)> build) {
        engine_->RegisterScene(1, "MainScene", [build](Scene& s) {
            GameObject* canvas = MakeCanvas(s, "Canvas", 0);
            MakeButton(*canvas, "OnPlayClick", {glm::vec2(0.5f), glm::vec2(200.0f, 80.0f), {}}, "Play");
            GameObject* top = MakeCanvas(s, "CPCanvas", 100);
            build(*top);
        });
        CPManager::Instance().InitializeCrossPromotion();
        engine_->StartScene(1);
    }
    // The returned pointer is good only while this scene is loaded.
    CPBannerAd* StartBanner(Kind kind) {
        StartMenu([kind](GameObject& c) { BuildCPBannerAd(c, kind, {glm::vec2(0.0f), {}, glm::vec2(10.0f)}); });
        return engine_->Find("CPBannerAd")->GetComponent<CPBannerAd>();
    }
    CPInterstitialAd* StartInterstitial() {
        StartMenu([](GameObject& c) { BuildCPInterstitialAd(c); });
        return engine_->Find("CPInterstitialAd")->GetComponent<CPInterstitialAd>();
    }
    // Looks at the parents too, and an unknown name counts as inactive. A misspelled name would
    // thus pass an EXPECT_FALSE, which is why most tests also expect the same name to be active at
    // some point.
    bool Active(const char* name) const {
        GameObject* g = engine_->Find(name);
        return g && g->activeInHierarchy();
    }
    // The result of GetText is dropped, so a failed read shows up as a wrong label in the
    // comparison that follows.
    std::string Label(const char* name) const {
        std::string t;
        Ui::System().GetText(name, t);
        return t;
    }
    const std::vector<std::string>& Opened() const { return Platform::Current().openedUrls(); }
    // A missing image or sprite gives 0 x 0, which fails the comparison with a real size instead
    // of crashing the test.
    static glm::vec2 SpriteSize(const Image* image) {
        return image && image->sprite ? image->sprite->textureSize : glm::vec2(0.0f);
    }
};

TEST_F(CPViewsTest, BannerShowsAnAdOfItsOwnSection) {
    struct Case {
        Kind kind;
        const std::set<std::string>* links;
        glm::vec2 size;
    };
    const Case cases[] = {{Kind::Icon, &kIconLinks, {128, 128}}, {Kind::Rect, &kRectLinks, {320, 100}}};
    for (const Case& c : cases) {
        // The pick is random, so a single run could land on a fitting ad by luck; eight seeds for
        // each kind make that unlikely.
        for (uint64_t seed = 1; seed <= 8; ++seed) {
            SCOPED_TRACE(::testing::Message() << "kind " << static_cast<int>(c.kind) << ", seed " << seed);
            NewEngine(seed);
            CPBannerAd* banner = StartBanner(c.kind);
            engine_->Frame();
            EXPECT_FALSE(Active("MyAdBtn"));  // hidden until its picture is in
            // RunUntil gives -1 on a timeout, so "greater than 0" means the picture came. It has
            // to be an ASSERT, as the lines below dereference the sprite.
            ASSERT_GT(RunUntil([&] { return Active("MyAdBtn"); }), 0);
            EXPECT_EQ(c.links->count(banner->AdStoreLink), 1u) << banner->AdStoreLink;
            EXPECT_EQ(SpriteSize(banner->AdImage.get()), c.size);
            const Sprite& sprite = *banner->AdImage->sprite;
            EXPECT_EQ(sprite.rect, (UiRect{0, 0, c.size.x, c.size.y}));
            EXPECT_EQ(sprite.pivot, glm::vec2(0.5f));
            // The renderer finds the picture under the sprite's texture number.
            auto tex = UiTextures::Find(sprite.texture);
            ASSERT_NE(tex, nullptr);
            EXPECT_EQ(glm::vec2(tex->width(), tex->height()), c.size);
            EXPECT_TRUE(errors_.empty());
        }
    }
}

// With three icon ads, 90 starts should show each about 30 times. The lower bound of 15 is more
// than three standard deviations (about 4.5 each) below that, so an even pick passes while a
// strongly skewed one does not.
TEST_F(CPViewsTest, BannerPicksEachAdWithEqualChanceEachTimeItsSceneStarts) {
    CPBannerAd* banner = StartBanner(Kind::Icon);
    std::map<std::string, int> shown;
    for (int start = 0; start < 90; ++start) {
        ASSERT_GT(RunUntil([&] { return Active("MyAdBtn"); }), 0);
        ++shown[banner->AdStoreLink];
        // Copied out before the reload, because the banner and its sprite go away with the old
        // scene.
        const unsigned texture = banner->AdImage->sprite->texture;
        engine_->LoadScene(1);
        engine_->Frame();
        EXPECT_EQ(UiTextures::Find(texture), nullptr);  // the old scene's picture is let go
        // The old pointer refers to the unloaded scene, so the banner is fetched anew for the next
        // round.
        banner = engine_->Find("CPBannerAd")->GetComponent<CPBannerAd>();
    }
    ASSERT_EQ(shown.size(), 3u);
    for (auto& [link, n] : shown) {
        EXPECT_EQ(kIconLinks.count(link), 1u) << link;
        EXPECT_GE(n, 15) << link;
    }
}

TEST_F(CPViewsTest, ClickedBannerOpensItsStoreAndStaysHidden) {
    CPBannerAd* banner = StartBanner(Kind::Rect);
    ASSERT_GT(RunUntil([&] { return Active("MyAdBtn"); }), 0);
    ASSERT_EQ(Ui::System().Click("MyAdBtn"), "");
    ASSERT_EQ(Opened().size(), 1u);
    // The banner is only deactivated by the click, not destroyed, so its link can still be read.
    EXPECT_EQ(Opened()[0], banner->AdStoreLink);
    EXPECT_FALSE(Active("MyAdBtn"));
    EXPECT_FALSE(Active("CPBannerAd"));
    // Five seconds, ten times the 30 frames a picture is allowed to take, so a banner that loaded
    // another ad and came back would be noticed.
    engine_->RunFrames(300);
    EXPECT_FALSE(Active("MyAdBtn"));
    EXPECT_EQ(Opened().size(), 1u);
}

// The first banner has no button, the second has a button but no image. BareButton staying active
// shows that an incomplete banner does not even hide the button it was given.
TEST_F(CPViewsTest, BannerWithoutButtonOrImageDoesNothing) {
    StartMenu([](GameObject& c) {
        c.scene().CreateObject("NoButton", &c.transform())->AddComponent<CPBannerAd>();
        GameObject* bare = c.scene().CreateObject("BareButton", &c.transform());
        bare->AddComponent<RectTransform>();
        auto* b = bare->AddComponent<Button>();
        c.scene().CreateObject("NoImage", &c.transform())->AddComponent<CPBannerAd>()->MyAdBtn = b;
    });
    engine_->RunFrames(10);
    EXPECT_TRUE(Active("BareButton"));
    EXPECT_TRUE(errors_.empty());
}

TEST_F(CPViewsTest, FeedFailureLeavesEveryViewHidden) {
    // Has to come before StartMenu, which starts the download.
    ASSERT_EQ(Settings::Set("net.reachable", "0"), "");
    StartMenu([](GameObject& c) {
        BuildCPBannerAd(c, Kind::Icon, {});
        BuildCPInterstitialAd(c);
    });
    // Four times the limit within which the other tests get their picture, so the views are hidden
    // for good and not merely waiting.
    engine_->RunFrames(120);
    EXPECT_FALSE(Active("MyAdBtn"));
    EXPECT_FALSE(engine_->Find("CPInterstitialAd")->GetComponent<CPInterstitialAd>()->CanShowAd());
    EXPECT_FALSE(Active("AdHolder"));
    EXPECT_EQ(Ui::System().Click("OnPlayClick"), "");  // nothing of the house ads is in the way
}

TEST_F(CPViewsTest, FullScreenAdCountsDownThreeRealSecondsBeforeItCloses) {
    CPInterstitialAd* ad = StartInterstitial();
    EXPECT_FALSE(ad->CanShowAd());
    ASSERT_GT(RunUntil([&] { return ad->CanShowAd(); }), 0);
    EXPECT_FALSE(Active("AdHolder"));
    EXPECT_FALSE(ad->BgImage->enabled());
    EXPECT_EQ(SpriteSize(ad->AdImage.get()), glm::vec2(640, 360));
    EXPECT_EQ(kFullLinks.count(ad->AdStoreLink), 1u);

    // The menu lowers game time around ads; the countdown runs on real time.
    Time::SetTimeScale(0.00001);
    ad->ShowAd();
    EXPECT_FALSE(ad->CanShowAd());  // the same picture is not offered twice
    EXPECT_TRUE(Active("AdHolder"));
    EXPECT_TRUE(ad->BgImage->enabled());
    EXPECT_NE(Ui::System().Click("OnPlayClick"), "");  // the backdrop covers the menu

    // Each number shows for one second of real time (60 frames); the close button takes clicks all
    // along, and ignores them until the close mark is up.
    for (const char* number : {"3", "2", "1"}) {
        EXPECT_EQ(Label("CountdownText"), number);
        EXPECT_TRUE(Active("CountdownText"));
        EXPECT_FALSE(Active("CloseIcon"));
        // 59 frames here and one at the end of the loop make the full second. The label is read on
        // both sides of that edge, so a countdown that is a frame early or late fails.
        engine_->RunFrames(59);
        EXPECT_EQ(Label("CountdownText"), number);
        // An empty result means the click reached the button, so the ad staying open is the view's
        // own decision.
        ASSERT_EQ(Ui::System().Click("AdCloseBtn"), "");
        EXPECT_TRUE(Active("AdHolder"));
        engine_->Frame();
    }
    EXPECT_TRUE(ad->IsAdCloseableNow);
    EXPECT_TRUE(Active("CloseIcon"));
    EXPECT_FALSE(Active("CountdownText"));
    EXPECT_FALSE(ad->CountdownCoObj);

    ASSERT_EQ(Ui::System().Click("AdCloseBtn"), "");
    EXPECT_FALSE(Active("AdHolder"));
    EXPECT_FALSE(ad->BgImage->enabled());
    EXPECT_FALSE(ad->CanShowAd());
    EXPECT_TRUE(Opened().empty());
    // The next ad needs its own picture download.
    EXPECT_FALSE(CPManager::Instance().IsInterstitialAdReady());
    ASSERT_GT(RunUntil([&] { return ad->CanShowAd(); }), 0);
    EXPECT_TRUE(errors_.empty());
}

TEST_F(CPViewsTest, CountdownLengths) {
    struct Case {
        float seconds;
        std::vector<std::string> labels;  // one per second
    };
    // Each label stays for a whole second, even when less than one is left: 2.5 shows "2.5", "1.5"
    // and "0.5" and takes 180 frames, not 150. Zero and negative lengths show no number and can be
    // closed at once.
    const Case cases[] = {
        {3.0f, {"3", "2", "1"}}, {2.5f, {"2.5", "1.5", "0.5"}}, {1.0f, {"1"}}, {0.0f, {}}, {-2.0f, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.seconds);
        NewEngine(1);
        CPInterstitialAd* ad = StartInterstitial();
        ad->CountdownTime = c.seconds;
        ASSERT_GT(RunUntil([&] { return ad->CanShowAd(); }), 0);
        ad->ShowAd();
        std::vector<std::string> seen;
        int frames = 0;
        // The cap of 600 frames ends the loop if the countdown never finishes; the frame count
        // below then fails.
        while (!ad->IsAdCloseableNow && frames < 600) {
            // Samples at frames 0, 60 and 120, the first frame of each label's second.
            if (frames % 60 == 0) seen.push_back(Label("CountdownText"));
            engine_->Frame();
            ++frames;
        }
        EXPECT_EQ(seen, c.labels);
        EXPECT_EQ(frames, 60 * static_cast<int>(c.labels.size()));
        EXPECT_TRUE(Active("CloseIcon"));
    }
}

TEST_F(CPViewsTest, WithoutCountdownTheFirstCloseClickCloses) {
    CPInterstitialAd* ad = StartInterstitial();
    // Set before ShowAd, which already has to show the close mark in place of the number.
    ad->UseCountdownToCloseAd = false;
    ASSERT_GT(RunUntil([&] { return ad->CanShowAd(); }), 0);
    ad->ShowAd();
    EXPECT_TRUE(Active("CloseIcon"));
    EXPECT_FALSE(Active("CountdownText"));
    ASSERT_EQ(Ui::System().Click("AdCloseBtn"), "");
    EXPECT_FALSE(Active("AdHolder"));
}

TEST_F(CPViewsTest, ClickOnTheAdStopsTheCountdownAndOpensTheStore) {
    CPInterstitialAd* ad = StartInterstitial();
    ASSERT_GT(RunUntil([&] { return ad->CanShowAd(); }), 0);
    // Copied before the ad is shown, because the view goes on to load its next ad and the link may
    // change with it.
    const std::string link = ad->AdStoreLink;
    ad->ShowAd();
    engine_->RunFrames(30);
    ASSERT_EQ(Ui::System().Click("AdBtn"), "");
    EXPECT_EQ(Opened(), std::vector<std::string>{link});
    EXPECT_FALSE(Active("AdHolder"));
    EXPECT_FALSE(ad->CountdownCoObj);
    // Four seconds, well past the 2.5 that were left on the countdown when the click came.
    engine_->RunFrames(240);
    EXPECT_FALSE(ad->IsAdCloseableNow);  // the stopped countdown never finishes
    EXPECT_FALSE(Active("CloseIcon"));
    EXPECT_FALSE(Active("AdHolder"));
    EXPECT_TRUE(ad->CanShowAd());  // the next ad is loaded meanwhile
}

TEST_F(CPViewsTest, StoreLinksOfOtherSchemesAreNeverOpened) {
    const std::string pic = testing::SamplePictureUrl("icon_tractor.png");
    // One ad per section leaves the random pick no choice. The pictures use a loadable link, so
    // both views do appear and only the store links are odd.
    const std::string feed = TempFeed("odd-links.xml",
                                      "<cp><bannericonads>" + testing::Ad("a", pic, "javascript:alert(1)") +
                                          "</bannericonads><interstitialads>" +
                                          testing::Ad("b", pic, "file:///etc/passwd") + "</interstitialads></cp>");
    ASSERT_EQ(Settings::Set("crosspromo.server", feed), "");
    StartMenu([](GameObject& c) {
        BuildCPInterstitialAd(c);
        BuildCPBannerAd(c, Kind::Icon, {glm::vec2(0.0f), {}, glm::vec2(10.0f)});
    });
    CPInterstitialAd* ad = engine_->Find("CPInterstitialAd")->GetComponent<CPInterstitialAd>();
    ASSERT_GT(RunUntil([&] { return ad->CanShowAd() && Active("MyAdBtn"); }), 0);
    // The banner is clicked before the full-screen ad goes up, since that ad covers what lies
    // under it. Both clicks still hide their view although no link is opened.
    ASSERT_EQ(Ui::System().Click("MyAdBtn"), "");
    ad->ShowAd();
    ASSERT_EQ(Ui::System().Click("AdBtn"), "");
    EXPECT_TRUE(Opened().empty());
    EXPECT_FALSE(Active("MyAdBtn"));
    EXPECT_FALSE(Active("AdHolder"));
}

TEST(CPInterstitialAdLabel, ShortestDecimalForm) {
    // The countdown subtracts whole seconds from a float, so labels can come from inexact values.
    // 2.3f - 1.0f is about 1.29999995, which is also the float nearest to 1.3, so the shortest
    // form that names it is "1.3".
    const std::pair<float, const char*> cases[] = {
        {3.0f, "3"}, {2.5f, "2.5"}, {0.5f, "0.5"}, {10.0f, "10"}, {2.3f - 1.0f, "1.3"}, {0.1f, "0.1"},
    };
    for (auto [seconds, text] : cases) EXPECT_EQ(CPInterstitialAd::CountdownLabel(seconds), text) << seconds;
}

}  // namespace
}  // namespace rb
