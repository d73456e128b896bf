#include "engine/sdk/ads/ads.h"

#include <gtest/gtest.h>

#include "engine/ui/rect_transform.h"
#include "tests/engine/sdk/stand_in_test_support.h"

namespace rb {
namespace {

using sdk::AdFormat;
using sdk::AdNetwork;
using sdk::TestAdUnits;

class AdNetworkTest : public testing::StandInTest {
protected:
    AdNetwork& network() { return AdNetwork::Get(); }

    // Outcome of one load, filled in by the callback. Until done is set the other fields hold
    // their defaults, so a test waits for done before it reads them.
    struct LoadResult {
        bool done = false;
        bool gotAd = false;
        int code = -1;  // -1: no error
        int64_t frame = 0;
    };

    // Loads one ad of `format` and records how the load completed.
    std::shared_ptr<LoadResult> Load(AdFormat format, const std::string& unit) {
        // Shared between the caller and the callback, because the callback runs on a later frame,
        // after this method has returned.
        auto r = std::make_shared<LoadResult>();
        // Common ending for the three formats. The error pointer is null when an ad arrived, which
        // leaves code at -1.
        auto done = [this, r](bool ad, const sdk::LoadAdError* e) {
            r->done = true;
            r->gotAd = ad;
            r->code = e ? e->code : -1;
            r->frame = frame();
        };
        // The ad types have separate Load functions with differently typed callbacks, so the
        // generic lambdas reduce the ad to a yes or no. The ad itself is not kept. Banner starts
        // no request here, so a result for that format would stay not done.
        switch (format) {
            case AdFormat::Interstitial:
                sdk::InterstitialAd::Load(unit, {}, [done](auto ad, auto* e) { done(ad != nullptr, e); });
                break;
            case AdFormat::Rewarded:
                sdk::RewardedAd::Load(unit, {}, [done](auto ad, auto* e) { done(ad != nullptr, e); });
                break;
            case AdFormat::RewardedInterstitial:
                sdk::RewardedInterstitialAd::Load(unit, {}, [done](auto ad, auto* e) { done(ad != nullptr, e); });
                break;
            case AdFormat::Banner: break;
        }
        return r;
    }

    // Runs the engine until the ad has arrived, for at most 2 seconds. On a timeout the test is
    // marked failed and null is returned, so callers assert the pointer before using it.
    template <class Ad>
    std::shared_ptr<Ad> LoadReady(const std::string& unit) {
        std::shared_ptr<Ad> held;
        Ad::Load(unit, {}, [&held](std::shared_ptr<Ad> ad, const sdk::LoadAdError*) { held = ad; });
        EXPECT_TRUE(RunUntil([&] { return held != nullptr; }, 2.0));
        return held;
    }

    // Tally of the full-screen events of one ad. Counters rather than flags, so that an event
    // raised twice shows up as a wrong number.
    struct Events {
        int opened = 0, closed = 0, failed = 0, impressions = 0, paid = 0;
        int lastError = -1;
        int64_t closedFrame = 0;
    };
    // The handlers hold ev by reference, so it must stay alive for as long as the engine may still
    // deliver events of this ad.
    void Watch(sdk::FullScreenAd& ad, Events& ev) {
        ad.OnAdFullScreenContentOpened = [&ev] { ++ev.opened; };
        ad.OnAdFullScreenContentClosed = [this, &ev] {
            ++ev.closed;
            ev.closedFrame = frame();
        };
        ad.OnAdFullScreenContentFailed = [&ev](const sdk::AdError& e) {
            ++ev.failed;
            ev.lastError = e.code;
        };
        ad.OnAdImpressionRecorded = [&ev] { ++ev.impressions; };
        ad.OnAdPaid = [&ev](const sdk::AdValue&) { ++ev.paid; };
    }
};

// The table pairs a cause with its error code and delivery frame. At 60 fps a latency of 0.5 s is
// 0.5 * 60 = 30 frames, and refusals such as no fill or a bad unit wait just as long as a fill.
// The unreachable network skips the latency and reports on frame 1.
TEST_F(AdNetworkTest, LoadsCompleteAfterTheLatencyWithAnAdOrTheRightError) {
    struct Case {
        const char* what;
        AdFormat format;
        std::string unit;
        const char* fill;
        const char* reachable;
        int code;       // -1: an ad
        int64_t frame;  // delivery frame at 60 fps with ads.latency 0.5 (posted before frame 1)
    };
    const Case cases[] = {
        {"interstitial fill", AdFormat::Interstitial, TestAdUnits::Interstitial, "1", "1", -1, 30},
        {"rewarded fill", AdFormat::Rewarded, TestAdUnits::Rewarded, "1", "1", -1, 30},
        {"rewarded interstitial fill", AdFormat::RewardedInterstitial, TestAdUnits::RewardedInterstitial, "1", "1",
         -1, 30},
        {"no fill", AdFormat::Interstitial, TestAdUnits::Interstitial, "0", "1", sdk::kErrorNoFill, 30},
        {"empty unit", AdFormat::Rewarded, "", "1", "1", sdk::kErrorInvalidRequest, 30},
        {"unknown unit", AdFormat::Interstitial, "ca-app-pub-0000/1111", "1", "1", sdk::kErrorInvalidRequest, 30},
        {"unit of another format", AdFormat::Interstitial, TestAdUnits::Rewarded, "1", "1", sdk::kErrorInvalidRequest,
         30},
        {"no network fails at once", AdFormat::Rewarded, TestAdUnits::Rewarded, "1", "0", sdk::kErrorNetwork, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh engine for the case: the expected frame numbers are absolute and the load count
        // must start from zero.
        TearDown();
        SetUp();
        testing::SetSetting("ads.fill", c.fill);
        testing::SetSetting("net.reachable", c.reachable);
        auto r = Load(c.format, c.unit);
        ASSERT_TRUE(RunUntil([&] { return r->done; }, 2.0));
        EXPECT_EQ(r->gotAd, c.code == -1);
        EXPECT_EQ(r->code, c.code);
        EXPECT_EQ(r->frame, c.frame);
        // Requests are counted whether or not they brought an ad, so the failing cases also expect
        // 1.
        EXPECT_EQ(network().LoadCount(c.format), 1);
    }
}

// The fill setting is taken when the request is made, not when it is delivered. Both loads are
// still pending when the setting changes to 0, yet the first one gets its ad.
TEST_F(AdNetworkTest, SettingsChangedDuringTheRunApplyToLaterRequests) {
    auto first = Load(AdFormat::Interstitial, TestAdUnits::Interstitial);
    testing::SetSetting("ads.fill", "0");
    auto second = Load(AdFormat::Interstitial, TestAdUnits::Interstitial);
    ASSERT_TRUE(RunUntil([&] { return first->done && second->done; }, 2.0));
    EXPECT_TRUE(first->gotAd);
    EXPECT_EQ(second->code, sdk::kErrorNoFill);
}

// Screen changes take effect inside Show and Click, while the matching events wait for the next
// frame. The checks before and after Frame() keep the two apart.
TEST_F(AdNetworkTest, InterstitialShowsAdCloseAtOnceAndReportsTheCloseOnTheNextFrame) {
    auto ad = LoadReady<sdk::InterstitialAd>(TestAdUnits::Interstitial);
    ASSERT_TRUE(ad);
    Events ev;
    Watch(*ad, ev);
    EXPECT_TRUE(ad->CanShowAd());
    ad->Show();
    // The ad is used up by Show itself, before any event has been delivered.
    EXPECT_FALSE(ad->CanShowAd());
    EXPECT_TRUE(Active("AdClose"));
    EXPECT_FALSE(Active("AdSkip"));
    EXPECT_EQ(TextOf("AdLabel"), "Test interstitial ad");
    engine().Frame();
    EXPECT_EQ(ev.opened, 1);
    EXPECT_EQ(ev.impressions, 1);
    EXPECT_EQ(ev.paid, 1);

    ASSERT_EQ(Click("AdClose"), "");
    EXPECT_FALSE(Active("AdClose"));
    EXPECT_FALSE(network().IsShowingFullScreenAd());
    EXPECT_EQ(ev.closed, 0);  // events arrive on a frame, never inside the click
    // Taken before the next frame runs, so the close event must carry exactly this number plus
    // one.
    const int64_t clickedAt = frame();
    engine().Frame();
    EXPECT_EQ(ev.closed, 1);
    EXPECT_EQ(ev.closedFrame, clickedAt + 1);

    // An ad is good for one show.
    ad->Show();
    // The refused second show is also reported through an event, so it needs a frame before failed
    // can be read.
    engine().Frame();
    EXPECT_EQ(ev.failed, 1);
    EXPECT_EQ(ev.lastError, sdk::kErrorAdAlreadyUsed);
}

// One case acts at 2 s, with 3 s of the 5 s ad left, and finds just the skip button. The other
// acts at 5 s, when the reward has been granted and the close button has taken over.
TEST_F(AdNetworkTest, RewardedAdOffersSkipUntilWatchedThenGrantsTheRewardAndOffersClose) {
    struct Case {
        const char* what;
        double watch;  // real seconds before the player acts
        bool skip;     // AdSkip (early) or AdClose (after the reward)
        bool reward;
    };
    const Case cases[] = {
        {"skipped after 2 s", 2.0, true, false},
        {"watched to the end", 5.0, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TearDown();
        SetUp();
        auto ad = LoadReady<sdk::RewardedAd>(TestAdUnits::Rewarded);
        ASSERT_TRUE(ad);
        Events ev;
        Watch(*ad, ev);
        int rewards = 0;
        double rewardedAt = -1;
        // The length is real time: a stopped game clock does not hold it up.
        Time::SetTimeScale(0.00001);
        // Measured from the moment of showing, since loading the ad has already used up some time.
        // With the time scale at 0.00001, five real seconds move the game clock by 0.00005 s, so a
        // countdown on game time would not finish.
        const double shownAt = now();
        ad->Show([&](const sdk::Reward&) {
            ++rewards;
            rewardedAt = now();
        });
        EXPECT_TRUE(Active("AdSkip"));
        EXPECT_FALSE(Active("AdClose"));
        EXPECT_EQ(TextOf("AdCountdown"), "Reward in 5");
        engine().RunFor(c.watch);
        EXPECT_EQ(rewards, c.reward ? 1 : 0);
        if (c.reward) {
            // The tight tolerance demands that the reward comes on the frame that reaches 5 s, not
            // a frame later, which would be about 0.017 s off.
            EXPECT_NEAR(rewardedAt - shownAt, 5.0, 1e-9);
        }
        EXPECT_EQ(Active("AdClose"), c.reward);
        ASSERT_EQ(Click(c.skip ? "AdSkip" : "AdClose"), "");
        engine().Frame();
        EXPECT_EQ(ev.closed, 1);
        // Checked again after closing: dismissing a watched ad must not grant a second reward, and
        // skipping must not grant a first.
        EXPECT_EQ(rewards, c.reward ? 1 : 0);
        EXPECT_FALSE(Active("AdSkip"));
        EXPECT_FALSE(Active("AdClose"));
    }
}

// The two failures treat the ad differently. Being blocked by another ad leaves it usable, whereas
// a failed show uses it up.
TEST_F(AdNetworkTest, ShowFailuresRaiseTheFailedEventAndPutNothingOnScreen) {
    auto first = LoadReady<sdk::InterstitialAd>(TestAdUnits::Interstitial);
    auto second = LoadReady<sdk::InterstitialAd>(TestAdUnits::Interstitial);
    ASSERT_TRUE(first && second);
    Events a, b;
    Watch(*first, a);
    Watch(*second, b);

    first->Show();
    second->Show();  // another ad is up
    engine().Frame();
    EXPECT_EQ(b.failed, 1);
    EXPECT_EQ(b.lastError, sdk::kErrorAnotherAdShowing);
    EXPECT_TRUE(second->CanShowAd());  // still good for later
    // Frees the screen, so that the next failure comes from the failshow setting and not from the
    // first ad still being up.
    network().CloseShowingAd();

    testing::SetSetting("ads.failshow", "1");
    second->Show();
    EXPECT_FALSE(network().IsShowingFullScreenAd());
    EXPECT_FALSE(Active("AdClose"));
    engine().Frame();
    // The counter runs on from the blocked attempt: one failure from then plus this one.
    EXPECT_EQ(b.failed, 2);
    EXPECT_EQ(b.lastError, sdk::kErrorShowFailed);
    EXPECT_FALSE(second->CanShowAd());
}

// Destroy comes before a frame has run, so the opened event caused by Show is still waiting. It
// has to be dropped together with the ad.
TEST_F(AdNetworkTest, DestroyingAShowingAdTakesItOffTheScreenWithoutEvents) {
    auto ad = LoadReady<sdk::InterstitialAd>(TestAdUnits::Interstitial);
    ASSERT_TRUE(ad);
    Events ev;
    Watch(*ad, ev);
    ad->Show();
    ad->Destroy();
    EXPECT_FALSE(Active("AdClose"));
    engine().RunFor(0.1);
    EXPECT_EQ(ev.opened + ev.closed + ev.failed, 0);
}

// The callback runs in both cases, but without a status it receives null and the network does not
// count as initialised. A caller therefore has to check the pointer and not just wait for the
// call.
TEST_F(AdNetworkTest, InitialisationCompletesAfterTheLatencyWithOrWithoutAStatus) {
    for (bool withoutStatus : {false, true}) {
        SCOPED_TRACE(withoutStatus ? "without status" : "with status");
        TearDown();
        SetUp();
        network().SetInitializeWithoutStatus(withoutStatus);
        bool called = false;
        bool gotStatus = false;
        network().Initialize([&](const sdk::InitializationStatus* s) {
            called = true;
            gotStatus = s != nullptr;
        });
        // Stops just short of the 0.5 s latency; the further 0.02 s below completes it.
        engine().RunFor(0.48);
        EXPECT_FALSE(called);
        engine().RunFor(0.02);
        EXPECT_TRUE(called);
        EXPECT_EQ(gotStatus, !withoutStatus);
        EXPECT_EQ(network().initialized(), !withoutStatus);
    }
}

// Rectangles are x, y, width, height with y measured from the bottom edge. A 320x50 banner at the
// top centre starts at x = (1280 - 320) / 2 = 480 and y = 720 - 50 = 670. The adaptive size spans
// the full width of 1280.
TEST_F(AdNetworkTest, BannersAreDrawnAtTheirAnchorAndSizeOnceLoadedAndNeverTakeThePointer) {
    using sdk::AdPosition;
    using sdk::AdSize;
    struct Case {
        AdPosition position;
        AdSize size;
        UiRect rect;  // on the default 1280x720 screen
    };
    const Case cases[] = {
        {AdPosition::Top, AdSize::Banner(), {480, 670, 320, 50}},
        {AdPosition::TopLeft, AdSize::Banner(), {0, 670, 320, 50}},
        {AdPosition::TopRight, AdSize::Custom(320, 100), {960, 620, 320, 100}},
        {AdPosition::Bottom, AdSize::AnchoredAdaptive(), {0, 0, 1280, 90}},
        {AdPosition::BottomLeft, AdSize::MediumRectangle(), {0, 0, 300, 250}},
        {AdPosition::BottomRight, AdSize::Banner(), {960, 0, 320, 50}},
        {AdPosition::Center, AdSize::MediumRectangle(), {490, 235, 300, 250}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.position));
        sdk::BannerView view(TestAdUnits::Banner, c.size, c.position);
        bool loaded = false;
        view.OnBannerAdLoaded = [&] { loaded = true; };
        ASSERT_TRUE(view.view());
        EXPECT_FALSE(view.view()->activeInHierarchy());  // nothing shows before an ad arrived
        view.LoadAd({});
        ASSERT_TRUE(RunUntil([&] { return loaded; }, 2.0));
        EXPECT_TRUE(view.view()->activeInHierarchy());
        EXPECT_EQ(view.view()->GetComponent<RectTransform>()->screenRect(), c.rect);
        // The ray goes through the middle of the visible banner and must hit nothing, so UI
        // underneath it stays clickable.
        EXPECT_FALSE(engine().System<UiSystem>().RaycastAt(c.rect.center()));
        view.Hide();
        EXPECT_FALSE(view.view()->activeInHierarchy());
        view.Show();
        EXPECT_TRUE(view.view()->activeInHierarchy());
        view.Destroy();
        EXPECT_EQ(view.view(), nullptr);
    }
    // Destroy must also take the banner off the network's list, not just remove its object from
    // the scene.
    EXPECT_TRUE(network().banners().empty());
}

// Runs for twice the 0.5 s latency, so a repeated failure callback would be counted too. The view
// object still exists after a failure and is merely inactive.
TEST_F(AdNetworkTest, BannerLoadFailuresLeaveItOffTheScreen) {
    for (const char* unit : {"", "not-a-unit"}) {
        sdk::BannerView view(unit, sdk::AdSize::Banner(), sdk::AdPosition::Top);
        int failures = 0;
        view.OnBannerAdLoadFailed = [&](const sdk::LoadAdError& e) {
            ++failures;
            EXPECT_EQ(e.code, sdk::kErrorInvalidRequest);
        };
        view.LoadAd({});
        engine().RunFor(1.0);
        EXPECT_EQ(failures, 1);
        EXPECT_FALSE(view.view()->activeInHierarchy());
    }
}

// Optional privacy values start unset, which is different from false. Fields of the request
// configuration that the game did not touch must read back as Unspecified.
TEST_F(AdNetworkTest, RequestConfigurationAndPartnerPrivacyAreKeptAsSet) {
    EXPECT_FALSE(network().partnerPrivacy().userConsent.has_value());
    sdk::RequestConfiguration c;
    c.maxAdContentRating = sdk::MaxAdContentRating::MA;
    c.tagForChildDirectedTreatment = sdk::TagForChildDirectedTreatment::False;
    network().SetRequestConfiguration(c);
    // Written through the returned reference, so the change has to be visible in the later call to
    // partnerPrivacy().
    network().partnerPrivacy().doNotSell = false;
    EXPECT_EQ(network().requestConfiguration().maxAdContentRating, sdk::MaxAdContentRating::MA);
    EXPECT_EQ(network().requestConfiguration().tagForUnderAgeOfConsent, sdk::TagForUnderAgeOfConsent::Unspecified);
    EXPECT_EQ(network().partnerPrivacy().doNotSell, false);
}

}  // namespace
}  // namespace rb
