/*
 * Runs the game's ad manager against the sdk's ad network and consent service, whose fill, delay,
 * region and failures are steered by settings. A test prepares those settings, builds a manager
 * with MakeManager or Started, asks it for something and lets the engine run frames. It then
 * judges the outcome from the manager's public fields, the notices on screen and the network's own
 * record of loads. Settings must be written before the step they are meant to influence. Tests
 * that loop over cases rebuild the fixture for each one that uses the network, because the
 * manager, the counters and the settings are shared state.
 */
#include "game/services/ads_manager.h"

#include <gtest/gtest.h>

#include "engine/sdk/consent/consent.h"
#include "game/services/google_ump_check.h"
#include "game/services/reward_tags.h"
#include "tests/game/services/services_test_support.h"

namespace rb {
namespace {

using game::AdsManager;
using game::BannerAd;
using game::BannerPositions;
using game::BannerSizes;
using game::ConsentState;
using game::GoogleUmpCheck;
using game::kRewardAdNotAvailable;
using game::kRewardDoubleReward;
using game::kRewardFreeCoins;
using game::kRewardResumeMission;
using sdk::AdFormat;
using sdk::AdNetwork;
using sdk::TestAdUnits;

// Adds the manager and its notices to the base fixture, which supplies the engine, the clock and
// the helpers that find and press controls by name. References returned from here die with the
// engine, so a case must fetch a new manager after calling TearDown and SetUp.
class AdsManagerTest : public testing::ServicesTest {
protected:
    // A manager as the consent scene makes it: test units, three banner slots, its notices.
    AdsManager& MakeManager(size_t slots = 3) {
        // The ids, slots and notices are filled in after the component is added but before
        // SetupAndInitializeAds, which starts the first loads from them. A test can still change a
        // field in between.
        GameObject* g = engine().activeScene().CreateObject("AdsManager");
        auto* m = g->AddComponent<AdsManager>();
        m->InterstitialAdId = TestAdUnits::Interstitial;
        m->RewardedAdId = TestAdUnits::Rewarded;
        m->RewardedInterstitialAdId = TestAdUnits::RewardedInterstitial;
        for (size_t i = 0; i < slots; ++i)
            m->bannerAd.push_back({TestAdUnits::Banner, BannerPositions::TopCentre, BannerSizes::Standard_320x50, nullptr});
        // The notices hang under the manager's own object and are looked up later by these names,
        // so the names here must match those given to Active.
        m->AdMayAppearPanel = Notice(*g, "AdMayAppearPanel");
        m->UpdateGdprConsentError = Notice(*g, "UpdateGdprConsentError");
        m->NoInternetPopup = Notice(*g, "NoInternetPopup");
        m->PrivacyPolicyLink = "https://korvamix.example/privacy-policy";
        return *m;
    }
    // The notice starts hidden, so finding it active later proves that the manager raised it.
    GameObject* Notice(GameObject& parent, const char* name) {
        GameObject* n = parent.scene().CreateObject(name, &parent.transform());
        n->SetActive(false);
        return n;
    }
    AdNetwork& network() { return AdNetwork::Get(); }
    // Counts requests, not filled ads. Initialisation already makes some, so tests take the count
    // beforehand and compare the difference.
    int Loads(AdFormat f) { return network().LoadCount(f); }
    // Starts the network as a player outside the EEA and waits until the first loads completed.
    AdsManager& Started() {
        AdsManager& m = MakeManager();
        m.SetupAndInitializeAds(ConsentState::NotRequired);
        // A plain EXPECT is needed here: gtest's ASSERT macros return without a value and do not
        // compile in a function that returns a reference.
        EXPECT_TRUE(RunUntil([&] { return m.IsAdSdkInitialized; }, 2.0));
        // Long enough for the first loads to finish, yet shorter than the 2 s back-off. If a test
        // has turned the fill off, each kind has therefore failed once and not yet been asked for
        // again.
        engine().RunFor(0.6);
        return m;
    }
};

// ---- back-off

TEST_F(AdsManagerTest, FailedLoadsAreRetriedWithTheBackOffOnTheGameClock) {
    // Every failure that is followed by another request yields one wait. In the second case,
    // requests 0, 1, 2 and 4 fail and give 2, 4, 8 and 2 s; request 3 succeeds and the last
    // request has no successor to measure against.
    struct Case {
        const char* what;
        std::vector<bool> fills;           // the outcome of each request in turn
        std::vector<double> waitsAfterFailures;  // game seconds from each failure to the next request
    };
    const Case cases[] = {
        {"seven failures in a row", {false, false, false, false, false, false, false, false},
         {2, 4, 8, 16, 32, 64, 64}},
        // After the success the screen asks for a new ad; its failure waits 2 s again.
        {"three failures, a success, then a failure", {false, false, false, true, false, false}, {2, 4, 8, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // gtest builds the fixture once per test, so the loop rebuilds it by hand. Otherwise the
        // failure counter and the load log of one case would run on into the next.
        TearDown();
        SetUp();
        // A load completes on the frame after its request, so a wait is the gap less one frame.
        testing::SetSetting("ads.latency", "0");
        // The first outcome has to be in place before setup, because the first request is made
        // during initialisation. The later outcomes are set from inside the wait below.
        testing::SetSetting("ads.fill", c.fills[0] ? "1" : "0");
        AdsManager& m = MakeManager();
        m.SetupAndInitializeAds(ConsentState::NotRequired);
        std::vector<double> requests;
        size_t seen = 0;
        // The condition is evaluated as the engine runs and does the bookkeeping too: it reads the
        // log entries added since its last call, with seen marking how far it got. The longest
        // case waits 2+4+8+16+32+64+64 = 190 game seconds in all, well inside the limit of 400.
        const bool done = RunUntil(
            [&] {
                const auto& log = network().loadLog();
                for (; seen < log.size(); ++seen) {
                    // The other kinds load and retry through the same log, so their entries are
                    // skipped to keep them out of the timing.
                    if (log[seen].format != AdFormat::Interstitial) continue;
                    requests.push_back(log[seen].gameTime);
                    const size_t next = requests.size();
                    // Switches the outcome once a request is in the log. This relies on a request
                    // keeping the outcome it was made with, so the new value applies to the next
                    // one.
                    if (next < c.fills.size()) testing::SetSetting("ads.fill", c.fills[next] ? "1" : "0");
                }
                // Applies to the second case alone, where the fourth request fills. It waits until
                // the ad has arrived and no retry is pending, so the fifth request can come from
                // nowhere but the call below.
                if (requests.size() == 4 && c.fills[3] && !m.IsInvoking("LoadInterstitialAd") && m.interstitialAd) {
                    EXPECT_EQ(m.ReloadInterstitialAdAttempts, 0);
                    m.LoadInterstitialAd();  // a success leaves nothing pending: ask again
                }
                return requests.size() >= c.fills.size();
            },
            400.0);
        ASSERT_TRUE(done) << requests.size() << " requests";
        std::vector<double> waits;
        // The gap after a success is left out because the test itself made that request. For a
        // failure, a request at t fails at t + 1/60 and is repeated at t + 1/60 + wait, so one
        // frame is taken off.
        for (size_t i = 0; i + 1 < requests.size(); ++i)
            if (!c.fills[i]) waits.push_back(requests[i + 1] - requests[i] - 1.0 / 60.0);
        ASSERT_EQ(waits.size(), c.waitsAfterFailures.size());
        for (size_t i = 0; i < waits.size(); ++i) EXPECT_NEAR(waits[i], c.waitsAfterFailures[i], 1e-6) << i;
    }
}

// One kind's success must clear its own counter and leave the others alone. A counter shared
// between kinds would let a filled rewarded ad shorten the wait of a unit that keeps failing.
TEST_F(AdsManagerTest, EachKindKeepsItsOwnFailureCounter) {
    testing::SetSetting("ads.fill", "0");
    AdsManager& m = MakeManager();
    m.RewardedInterstitialAdId = "";  // never fills
    m.SetupAndInitializeAds(ConsentState::NotRequired);
    // Time for initialisation and the first loads to fail, but not for the retries that follow 2 s
    // later, so each counter stands at exactly one.
    engine().RunFor(1.1);
    EXPECT_EQ(m.ReloadInterstitialAdAttempts, 1);
    EXPECT_EQ(m.ReloadRewardedAdAttempts, 1);
    EXPECT_EQ(m.ReloadRewardedInterstitialAdAttempts, 1);

    // Changed before the retries are made, so they see the new fill. The empty unit still fails,
    // which is what separates the two counters.
    testing::SetSetting("ads.fill", "1");
    engine().RunFor(2.6);  // the retries 2 s later: the rewarded ad fills, the rewarded interstitial fails
    EXPECT_EQ(m.ReloadRewardedAdAttempts, 0);
    EXPECT_TRUE(m.rewardedAd);
    EXPECT_EQ(m.ReloadRewardedInterstitialAdAttempts, 2);
    EXPECT_TRUE(m.IsRewardedInterstitialAdNull());
    // The delay doubles with each failure: one failure gives 2 s, two give 4 s. The back-off test
    // above shows it stopping at 64 s from the sixth failure on.
    EXPECT_EQ(AdsManager::RetryDelay(m.ReloadRewardedInterstitialAdAttempts), 4.0);
}

// A bad unit id takes the same path as an ad that does not fill: the load fails, the counter rises
// and a retry is scheduled.
TEST_F(AdsManagerTest, EmptyOrUnknownUnitsFailAndBackOffWithoutCrashing) {
    AdsManager& m = MakeManager();
    m.InterstitialAdId = "";
    m.RewardedAdId = "no-such-unit";
    m.SetupAndInitializeAds(ConsentState::NotRequired);
    engine().RunFor(3.6);  // failed at 1 s and, retried 2 s later, again at 3.5 s
    EXPECT_EQ(m.ReloadInterstitialAdAttempts, 2);
    EXPECT_EQ(m.ReloadRewardedAdAttempts, 2);
    // Asking for a show while nothing is loaded is allowed at any time; the answer comes back
    // through the tag.
    m.ShowRewardedVideoAd();
    EXPECT_EQ(m.RewardedAdFor, kRewardAdNotAvailable);
}

// ---- interstitial step

TEST_F(AdsManagerTest, InterstitialWithoutAnAdEndsItsStepAfterOneRealSecondEvenWhenTimeIsSlowed) {
    // Turned off before Started, so the manager reaches the step without an ad in hand.
    testing::SetSetting("ads.fill", "0");
    AdsManager& m = Started();
    EXPECT_FALSE(m.MoveOnAfterAd());  // false before the first step
    // With the game clock nearly stopped, a one-second wait counted in game time would last
    // 100,000 real seconds. The step ending on time therefore shows that it counts real time.
    Time::SetTimeScale(0.00001);
    const int loads = Loads(AdFormat::Interstitial);
    m.ShowInterstitial();
    EXPECT_FALSE(m.MoveOnAfterAd());
    EXPECT_TRUE(Active("AdMayAppearPanel"));
    // Brackets the second to a single frame: after 59 frames of 1/60 s the step still waits, and
    // the 60th ends it.
    engine().RunFor(59.0 / 60.0);
    EXPECT_FALSE(m.MoveOnAfterAd());
    EXPECT_TRUE(Active("AdMayAppearPanel"));
    engine().Frame();
    EXPECT_TRUE(m.MoveOnAfterAd());
    EXPECT_FALSE(Active("AdMayAppearPanel"));
    // The show asks for a replacement itself. The retry from the first failure is not due yet, so
    // the one extra request cannot be that retry.
    EXPECT_EQ(Loads(AdFormat::Interstitial), loads + 1);
}

// The step has two more endings besides having no ad: the player closes the ad, or a loaded ad
// fails to show. Both must hide the notice, let the game move on and request a replacement, or the
// screen waiting on MoveOnAfterAd would hang.
TEST_F(AdsManagerTest, InterstitialStepEndsWithTheAdsCloseOrFailure) {
    for (bool failShow : {false, true}) {
        SCOPED_TRACE(failShow ? "failed to show" : "closed");
        TearDown();
        SetUp();
        AdsManager& m = Started();
        ASSERT_TRUE(m.interstitialAd);
        // Set after Started, so the ad loads normally and it is the show that fails.
        if (failShow) testing::SetSetting("ads.failshow", "1");
        const int loads = Loads(AdFormat::Interstitial);
        m.ShowInterstitial();
        // Gives the ad time to come up behind the notice. Its close control is on screen in the
        // one case and absent in the other.
        engine().RunFor(1.0);
        EXPECT_EQ(Active("AdClose"), !failShow);
        if (!failShow) {
            engine().RunFor(2.0);  // the player looks at the ad; the step waits
            EXPECT_FALSE(m.MoveOnAfterAd());
            ASSERT_EQ(Click("AdClose"), "");
        }
        engine().Frame();
        EXPECT_TRUE(m.MoveOnAfterAd());
        EXPECT_FALSE(Active("AdMayAppearPanel"));
        EXPECT_EQ(Loads(AdFormat::Interstitial), loads + 1);
    }
}

// ---- rewarded shows and the hand-over

TEST_F(AdsManagerTest, RewardedVideoWithNoAdReportsAdNotAvailableBeforeReturning) {
    testing::SetSetting("ads.fill", "0");
    AdsManager& m = Started();
    const int loads = Loads(AdFormat::Rewarded);
    m.RewardedAdFor = kRewardFreeCoins;
    m.ShowRewardedVideoAd();
    // No frame is run between the call and this check: a screen may read the tag as soon as the
    // show method returns.
    EXPECT_EQ(m.RewardedAdFor, kRewardAdNotAvailable);
    EXPECT_FALSE(AdsManager::IsAdWatched);
    EXPECT_EQ(Loads(AdFormat::Rewarded), loads + 1);
}

// A ready ad that fails on its way to the screen ends as no fill would have: the tag a screen wrote
// before asking becomes "AdNotAvailable" (the play scene's continue then says sorry), a tag written
// after asking stays (the doubled reward's offer simply stays on screen).
TEST_F(AdsManagerTest, ARewardedShowThatFailsEndsAsNoFillWould) {
    struct Case {
        const char* tagBefore;
        const char* tagAfterAsking;  // nullptr: the screen writes nothing after asking
        const char* tagAtTheEnd;
    };
    const Case cases[] = {
        {kRewardResumeMission, nullptr, kRewardAdNotAvailable},
        {"Unlock_Vehicle", nullptr, kRewardAdNotAvailable},
        {"", kRewardDoubleReward, kRewardDoubleReward},
        {"None", kRewardFreeCoins, kRewardFreeCoins},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tagBefore);
        TearDown();
        SetUp();
        AdsManager& m = Started();
        testing::SetSetting("ads.failshow", "1");
        const int loads = Loads(AdFormat::Rewarded);
        m.RewardedAdFor = c.tagBefore;
        m.ShowRewardedVideoAd();
        // The failure arrives on a later frame, so this write lands between asking and failing.
        // The manager must notice the changed tag and leave it, while an unchanged tag is
        // replaced.
        if (c.tagAfterAsking) m.RewardedAdFor = c.tagAfterAsking;
        engine().Frame();
        engine().Frame();
        EXPECT_FALSE(Active("AdSkip"));
        EXPECT_FALSE(AdsManager::IsAdWatched);
        EXPECT_EQ(m.RewardedAdFor, c.tagAtTheEnd);
        EXPECT_EQ(Loads(AdFormat::Rewarded), loads + 1);
    }
}

// Watching for 5 s earns the reward and 2 s does not; the ad's control changes from AdSkip to
// AdClose accordingly. A watched rewarded interstitial also replaces the tag with the free coins
// one, while a rewarded video leaves the caller's tag as it was.
TEST_F(AdsManagerTest, RewardedAdsRaiseTheFlagOnlyWhenWatchedToTheEnd) {
    struct Case {
        const char* what;
        bool interstitialKind;
        double watch;
        const char* control;
        bool flag;
        const char* tagAfter;
    };
    const Case cases[] = {
        {"rewarded closed early", false, 2.0, "AdSkip", false, "Unlock_Vehicle"},
        {"rewarded watched", false, 5.0, "AdClose", true, "Unlock_Vehicle"},
        {"rewarded interstitial closed early", true, 2.0, "AdSkip", false, "Unlock_Vehicle"},
        {"rewarded interstitial watched", true, 5.0, "AdClose", true, kRewardFreeCoins},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TearDown();
        SetUp();
        AdsManager& m = Started();
        // Without a loaded ad the show would take the no-ad path and the case would test something
        // else.
        ASSERT_FALSE(m.IsRewardedInterstitialAdNull());
        const AdFormat kind = c.interstitialKind ? AdFormat::RewardedInterstitial : AdFormat::Rewarded;
        const int loads = Loads(kind);
        m.RewardedAdFor = "Unlock_Vehicle";
        if (c.interstitialKind) m.ShowRewardedInterstitialAd();
        else m.ShowRewardedVideoAd();
        EXPECT_TRUE(Active("AdSkip"));
        engine().RunFor(c.watch);
        EXPECT_EQ(AdsManager::IsAdWatched, c.flag);  // raised before the close when earned
        ASSERT_EQ(Click(c.control), "");
        engine().Frame();
        EXPECT_EQ(AdsManager::IsAdWatched, c.flag);
        EXPECT_EQ(m.RewardedAdFor, c.tagAfter);
        // The replacement is requested for the kind that was shown, whether or not the reward was
        // earned.
        EXPECT_EQ(Loads(kind), loads + 1);
    }
}

// ---- banners

TEST_F(AdsManagerTest, BannerOperationsOutsideTheSlotsAreIgnored) {
    struct Case {
        size_t slots;
        int index;
    };
    // With three slots the valid indices are 0 to 2, so 3 is the first one past the end and -1
    // lies just below the start. With no slots even 0 is outside.
    for (const Case& c : {Case{3, 5}, Case{3, 3}, Case{3, -1}, Case{0, 0}}) {
        SCOPED_TRACE(std::to_string(c.slots) + " slots, index " + std::to_string(c.index));
        TearDown();
        SetUp();
        AdsManager& m = MakeManager(c.slots);
        m.ShowBanner(c.index);
        m.HideBanner(c.index);
        m.DestroyBanner(c.index);
        // Setup is left out on purpose of the check: initialisation creates a view for each slot,
        // and the network's banner list would then not be empty.
        engine().RunFor(1.0);
        EXPECT_TRUE(network().banners().empty());
    }
}

TEST_F(AdsManagerTest, BannerShownBeforeInitialisationIsCreatedRequestedShownAndStaysShown) {
    AdsManager& m = MakeManager();
    m.SetupAndInitializeAds(ConsentState::NotRequired);
    // Asked for while the network is still starting. The slot gets its view and its request at
    // once, without waiting for initialisation.
    m.ShowBanner(1);
    ASSERT_TRUE(m.bannerAd[1].BannerAdView);
    EXPECT_EQ(Loads(AdFormat::Banner), 1);
    ASSERT_TRUE(RunUntil([&] { return m.IsAdSdkInitialized; }, 2.0));
    engine().RunFor(0.6);
    // Refers to the view held by the slot, so it may be used up to DestroyBanner below, which
    // empties the slot.
    const sdk::BannerView& shown = *m.bannerAd[1].BannerAdView;
    EXPECT_TRUE(shown.isLoaded());
    EXPECT_TRUE(shown.view()->activeInHierarchy());
    // The other slots were requested hidden at initialisation.
    for (size_t i : {0u, 2u}) {
        ASSERT_TRUE(m.bannerAd[i].BannerAdView);
        EXPECT_TRUE(m.bannerAd[i].BannerAdView->isLoaded());
        EXPECT_FALSE(m.bannerAd[i].BannerAdView->view()->activeInHierarchy());
    }
    // One request came from ShowBanner and two from initialisation. Slot 1 already had a view, so
    // it was neither requested again nor hidden.
    EXPECT_EQ(Loads(AdFormat::Banner), 3);

    // Hiding keeps the view and its loaded ad; destroying empties the slot, so the next show has
    // to create a view and make a fourth request.
    m.HideBanner(1);
    EXPECT_FALSE(shown.view()->activeInHierarchy());
    m.DestroyBanner(1);
    EXPECT_FALSE(m.bannerAd[1].BannerAdView);
    m.ShowBanner(1);  // a new view, requested again
    EXPECT_EQ(Loads(AdFormat::Banner), 4);
}

TEST_F(AdsManagerTest, SlotSizesAndPositionsMapToTheNetworksSizesAndAnchors) {
    using sdk::AdPosition;
    using sdk::AdSize;
    // Position and size are plain integers so that the table can hold values the enums do not
    // name, such as 9 and 7; they are cast when the slot is built.
    struct Case {
        int position, size;
        AdPosition anchor;
        AdSize adSize;
    };
    // The fallbacks differ: an unknown position gives TopRight, not the Top of position 0, while
    // an unknown size gives the same standard banner as size 0.
    const Case cases[] = {
        {0, 0, AdPosition::Top, AdSize::Banner()},
        {1, 1, AdPosition::TopRight, AdSize::Custom(320, 100)},
        {2, 2, AdPosition::TopLeft, AdSize::MediumRectangle()},
        {3, 3, AdPosition::Bottom, AdSize::AnchoredAdaptive(AdSize::FullWidth)},
        {4, 0, AdPosition::BottomRight, AdSize::Banner()},
        {5, 0, AdPosition::BottomLeft, AdSize::Banner()},
        {6, 0, AdPosition::Center, AdSize::Banner()},
        {9, 7, AdPosition::TopRight, AdSize::Banner()},  // values outside the tables
    };
    for (const Case& c : cases) {
        BannerAd slot{TestAdUnits::Banner, static_cast<BannerPositions>(c.position), static_cast<BannerSizes>(c.size),
                      nullptr};
        EXPECT_EQ(slot.GetBannerPosition(), c.anchor) << c.position;
        EXPECT_EQ(slot.GetBannerAdSize(), c.adSize) << c.size;
    }
}

// ---- singleton, consent hand-over, initialisation

TEST_F(AdsManagerTest, ASecondManagerDestroysItselfAndTheFirstKeepsItsSettingsAndAds) {
    AdsManager& first = Started();
    ASSERT_TRUE(first.interstitialAd);
    // The later scene brings a manager of its own, with a different interstitial id. That id
    // turning up in the survivor would mean the second manager had replaced or overwritten the
    // first.
    engine().RegisterScene(1, "Later", [](Scene& s) {
        GameObject* g = s.CreateObject("AdsManager");
        g->AddComponent<AdsManager>()->InterstitialAdId = "other";
    });
    engine().LoadScene(1);
    // Two frames leave room for the scene change and for the second manager's removal before the
    // objects are counted.
    engine().Frame();
    engine().Frame();
    EXPECT_EQ(&AdsManager::Instance(), &first);
    EXPECT_EQ(engine().FindObjectsOfType<AdsManager>(true).size(), 1u);
    EXPECT_EQ(first.InterstitialAdId, TestAdUnits::Interstitial);
    EXPECT_TRUE(first.interstitialAd);
    EXPECT_TRUE(first.gameObject().activeInHierarchy());  // it survived the load
}

TEST_F(AdsManagerTest, InstanceMakesABareManagerWhenNoneExists) {
    // Asking for the instance creates the object when there is none, and the second call must
    // return that same one. Such a manager has no unit ids, slots or notices, so its methods have
    // to cope with all of them being absent.
    AdsManager& m = AdsManager::Instance();
    EXPECT_EQ(m.gameObject().name(), "AdsManager");
    EXPECT_EQ(&AdsManager::Instance(), &m);
    EXPECT_EQ(m.RewardedAdFor, "None");
    m.ShowBanner(0);      // no slots: nothing
    m.ShowInterstitial();  // no notice: the step still ends
    engine().RunFor(1.1);
    EXPECT_TRUE(m.MoveOnAfterAd());
}

TEST_F(AdsManagerTest, ConsentOutcomeDecidesThePartnerSettingsAndTheStart) {
    struct Case {
        int code;
        bool partnerSet;
        bool starts;  // initialises without a form
    };
    // Required is left out because it leads through a form, which has its own test below. Obtained
    // starts the ads but leaves the partner settings alone, and 7, a code outside the known
    // states, does neither.
    const Case cases[] = {
        {static_cast<int>(ConsentState::Undetermined), true, true},
        {static_cast<int>(ConsentState::NotRequired), true, true},
        {static_cast<int>(ConsentState::Obtained), false, true},
        {7, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        TearDown();
        SetUp();
        AdsManager& m = MakeManager();
        m.SetupAndInitializeAds(c.code);
        engine().RunFor(1.0);
        EXPECT_EQ(m.IsAdSdkInitialized, c.starts);
        const auto& partner = network().partnerPrivacy();
        // The consent value is optional, so a partner setting that was never written can be told
        // apart from one written as false.
        EXPECT_EQ(partner.userConsent.has_value(), c.partnerSet);
        if (c.partnerSet) {
            EXPECT_EQ(partner.userConsent, true);
            EXPECT_EQ(partner.doNotSell, false);
            EXPECT_EQ(partner.ageRestrictedUser, false);
        }
        if (c.starts) {
            const auto& config = network().requestConfiguration();
            EXPECT_EQ(config.maxAdContentRating, sdk::MaxAdContentRating::MA);
            EXPECT_EQ(config.tagForChildDirectedTreatment, sdk::TagForChildDirectedTreatment::False);
            EXPECT_EQ(config.tagForUnderAgeOfConsent, sdk::TagForUnderAgeOfConsent::False);
            EXPECT_EQ(Loads(AdFormat::Interstitial), 1);
        }
    }
}

TEST_F(AdsManagerTest, SetupAgainAfterInitialisationDoesNothing) {
    AdsManager& m = Started();
    const size_t requests = network().loadLog().size();
    // Required is tried first because a second consent flow would show itself by opening the form.
    // The ads have all filled by now, so no retry is pending that could add to the log.
    m.SetupAndInitializeAds(ConsentState::Required);
    m.SetupAndInitializeAds(ConsentState::NotRequired);
    engine().RunFor(2.0);
    EXPECT_EQ(network().loadLog().size(), requests);
    EXPECT_FALSE(Active("ConsentAccept"));
}

TEST_F(AdsManagerTest, InitialisationWithoutAStatusLoadsNothing) {
    // Makes the network report its start without a status. The manager must treat that as not
    // started and make no requests.
    network().SetInitializeWithoutStatus(true);
    AdsManager& m = MakeManager();
    m.SetupAndInitializeAds(ConsentState::NotRequired);
    engine().RunFor(2.0);
    EXPECT_FALSE(m.IsAdSdkInitialized);
    EXPECT_TRUE(network().loadLog().empty());
}

// ---- the EEA consent flow and its failures

TEST_F(AdsManagerTest, ConsentFlowStoresTheAnswerOnlyWhenTheFormClosedWithoutError) {
    struct Case {
        const char* what;
        bool networkDown;
        bool formFails;
        bool stored;
    };
    const Case cases[] = {
        {"form answered", false, false, true},
        {"no network for the update", true, false, false},
        {"the form fails to load", false, true, false},
    };
    // The region and the failures are set before SetupAndInitializeAds because the consent flow
    // begins there. Either failure leads to the same error notice, and the ads start afterwards in
    // every case.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TearDown();
        SetUp();
        testing::SetSetting("consent.region", "eea");
        if (c.networkDown) testing::SetSetting("net.reachable", "0");
        sdk::ConsentService::Get().SetFormsFailToLoad(c.formFails);
        AdsManager& m = MakeManager();
        m.SetupAndInitializeAds(ConsentState::Required);
        if (c.stored) {
            ASSERT_TRUE(RunUntil([&] { return Active("ConsentAccept"); }, 2.0));
            EXPECT_FALSE(m.IsAdSdkInitialized);  // the network waits for the form
            ASSERT_EQ(Click("ConsentAccept"), "");
            engine().RunFor(0.6);
            EXPECT_EQ(Prefs::GetString(GoogleUmpCheck::kCheckedKey), "Yes");
            EXPECT_EQ(Prefs::GetString(GoogleUmpCheck::kRegionKey), "EEA");
            EXPECT_FALSE(Active("UpdateGdprConsentError"));
        } else {
            ASSERT_TRUE(RunUntil([&] { return Active("UpdateGdprConsentError"); }, 2.0));
            const double shownAt = now();
            ASSERT_TRUE(RunUntil([&] { return !Active("UpdateGdprConsentError"); }, 4.0));
            // The notice is looked at once per frame, so its three seconds can be off by one
            // frame; the tiny extra term absorbs rounding.
            EXPECT_NEAR(now() - shownAt, 3.0, 1.0 / 60.0 + 1e-9);
            // With no answer given, neither key may be written: a stored "Yes" would claim that
            // the player had been through the form.
            EXPECT_FALSE(Prefs::HasKey(GoogleUmpCheck::kCheckedKey));
            EXPECT_FALSE(Prefs::HasKey(GoogleUmpCheck::kRegionKey));
            if (c.networkDown) testing::SetSetting("net.reachable", "1");
        }
        ASSERT_TRUE(RunUntil([&] { return m.IsAdSdkInitialized; }, 2.0));  // started either way
        // On this route the partner consent stays unset even when the player accepted.
        EXPECT_FALSE(network().partnerPrivacy().userConsent.has_value());
    }
}

TEST_F(AdsManagerTest, PrivacyOptionsFailureShowsTheErrorNoticeForThreeSeconds) {
    AdsManager& m = MakeManager();
    m.UpdateGdprConset();  // the player never answered the form: the options are not available
    ASSERT_TRUE(RunUntil([&] { return Active("UpdateGdprConsentError"); }, 1.0));
    // The two waits bracket the end of the notice: still up after 2.9 s, gone by 3.05 s.
    engine().RunFor(2.9);
    EXPECT_TRUE(Active("UpdateGdprConsentError"));
    engine().RunFor(0.15);
    EXPECT_FALSE(Active("UpdateGdprConsentError"));
}

TEST_F(AdsManagerTest, PrivacyPolicyOpensTheLinkThroughThePlatform) {
    AdsManager& m = MakeManager();
    m.ShowPrivacyPolicy();
    m.PrivacyPolicyLink = "file:///etc/passwd";  // not an address the game opens
    m.ShowPrivacyPolicy();
    // Two calls but one opened address: the https link reaches the platform and the file address
    // is dropped by the manager.
    ASSERT_EQ(openedUrls().size(), 1u);
    EXPECT_EQ(openedUrls()[0], "https://korvamix.example/privacy-policy");
}

TEST_F(AdsManagerTest, NoInternetNoticeStaysUntilACheckFindsTheNetwork) {
    AdsManager& m = MakeManager();
    m.CheckInternetStatus();
    EXPECT_FALSE(Active("NoInternetPopup"));  // reachable: nothing happens
    testing::SetSetting("net.reachable", "0");
    m.CheckInternetStatus();
    EXPECT_TRUE(Active("NoInternetPopup"));
    // The check at 1 s still finds no network. It returns at 2 s, but the next check is due at 5
    // s, so the notice is still up at 4.9 s and gone by 5.05 s.
    engine().RunFor(2.0);
    testing::SetSetting("net.reachable", "1");  // checks run at 1 s, then every 4 s
    engine().RunFor(2.9);
    EXPECT_TRUE(Active("NoInternetPopup"));
    engine().RunFor(0.15);
    EXPECT_FALSE(Active("NoInternetPopup"));
    // The repeating check must stop once it has found the network, or it would go on running every
    // 4 s.
    EXPECT_FALSE(m.IsInvoking("WaitForInternet"));
}

}  // namespace
}  // namespace rb
