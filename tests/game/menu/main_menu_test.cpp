// The main menu: level locks, named buttons, the offer after a level run, free coins, the loading
// routines, mode choice with the cross-promotion hook, exit, share and rate.
#include <functional>
#include <map>
#include <set>

#include "engine/core/settings.h"
#include "engine/ui/ui_system.h"
#include "game/menu/pick_up_truck_selection_handler.h"
#include "game/menu/pickup_truck_main_handler.h"
#include "menu_fixture.h"

namespace menu_test {
namespace {

const char* const kModePrefixes[4] = {"Lev", "StuntLev", "SplineRoadLev", "Parkinge_Lev"};
const char* const kModeTexts[4] = {"TrackModLevelsT", "StuntModeLevelsT", "RoadModLevelsT", "ParkingModeLevelsT"};

TEST_F(MenuTest, FreshInstallOpensLevelOneOfEveryModeAndCreatesTheCounters) {
    OpenMenu();
    for (int m = 0; m < 4; ++m) {
        const std::string prefix = kModePrefixes[m];
        EXPECT_EQ(Prefs::GetInt(KeysFor(m + 1).unlockCounter), 1) << prefix;
        EXPECT_EQ(TextOf(kModeTexts[m]), "0") << prefix;
        auto* first = Find(prefix + "1")->GetComponent<Button>();
        EXPECT_TRUE(first->interactable()) << prefix;
        EXPECT_FALSE(first->FindChild("LockImage")->activeSelf()) << prefix;
        EXPECT_FALSE(first->FindChild("ShineStars")->activeSelf()) << prefix;
        auto* second = Find(prefix + "2")->GetComponent<Button>();
        EXPECT_FALSE(second->interactable()) << prefix;
        EXPECT_TRUE(second->FindChild("LockImage")->activeSelf()) << prefix;
    }
    EXPECT_FALSE(Prefs::HasKey(kModeKey));
}

TEST_F(MenuTest, UnlockCountersSetLocksMarksAndTexts) {
    struct Case {
        int stored;
        int open;    // levels 1..open clickable
        int marked;  // levels 1..marked carry the completed mark
        const char* text;
    };
    const Case cases[] = {
        {4, 4, 3, "3"},
        {10, 10, 9, "9"},
        {0, 1, 0, "0"},    // a damaged counter never locks level 1
        {25, 10, 9, "9"},  // nor reaches past level 10
    };
    for (const Case& c : cases) {
        for (int m = 1; m <= 4; ++m) Prefs::SetInt(KeysFor(m).unlockCounter, c.stored);
        MakeEngine();
        OpenMenu();
        for (int m = 0; m < 4; ++m) {
            const std::string prefix = kModePrefixes[m];
            for (int level = 1; level <= kMenuLevelButtons; ++level) {
                auto* b = Find(prefix + std::to_string(level))->GetComponent<Button>();
                EXPECT_EQ(b->interactable(), level <= c.open) << prefix << level << " stored " << c.stored;
                EXPECT_EQ(!b->FindChild("LockImage")->activeSelf(), level <= c.open) << prefix << level;
                EXPECT_EQ(b->FindChild("ShineStars")->activeSelf(), level <= c.marked) << prefix << level;
            }
            EXPECT_EQ(TextOf(kModeTexts[m]), c.text) << prefix;
        }
        // A counter in range is never rewritten; a damaged one is stored as the menu reads it.
        for (int m = 1; m <= 4; ++m) EXPECT_EQ(Prefs::GetInt(KeysFor(m).unlockCounter), c.open) << m;
    }
}

TEST_F(MenuTest, ALevelButtonStoresItsLevelAndLoadsThePlaySceneFourSecondsLater) {
    OpenMenu();
    Prefs::SetInt(kModeKey, 3);
    for (int m = 0; m < 4; ++m) Prefs::SetInt(KeysFor(m + 1).unlockCounter, 10);
    menu().SplineRoadLev(7);
    EXPECT_EQ(Prefs::GetInt("LevelSpline"), 7);
    EXPECT_EQ(Prefs::GetInt(kModeKey), 3);  // the level choice leaves the mode alone
    EXPECT_TRUE(Active("Loading"));
    RunFor(0.98);
    EXPECT_EQ(services.interstitials, 0);
    RunFor(0.02);
    EXPECT_EQ(services.interstitials, 1);  // after 1 s; the step itself lasts 1 s without a fill
    RunFor(2.95);
    EXPECT_EQ(Scene(), "MainScene");
    EXPECT_FALSE(services.Logged("hide 2"));
    RunFor(0.1);
    EXPECT_EQ(Scene(), "PlayScene");
    EXPECT_TRUE(services.Logged("hide 2"));
}

TEST_F(MenuTest, EveryLevelOperationWritesItsModesLevelKey) {
    const struct {
        void (PickupTruckMainHandler::*op)(int);
        const char* key;
    } ops[] = {{&PickupTruckMainHandler::Lev, "Level"},
               {&PickupTruckMainHandler::StuntLev, "LevelStunt"},
               {&PickupTruckMainHandler::SplineRoadLev, "LevelSpline"},
               {&PickupTruckMainHandler::Parkinge_Lev, "Parking_Levels"}};
    int n = 2;
    for (const auto& o : ops) {
        MakeEngine();
        OpenMenu();
        (menu().*o.op)(n);
        EXPECT_EQ(Prefs::GetInt(o.key), n) << o.key;
        ++n;
    }
}

TEST_F(MenuTest, OfferAfterALevelCountsDownThenAsksForTheRewardedInterstitial) {
    ProcessState::IsFromPlayScene = true;
    OpenMenu();
    EXPECT_FALSE(ProcessState::IsFromPlayScene);
    EXPECT_TRUE(Active("Rewarded_IntersPopUp"));
    EXPECT_TRUE(services.Logged("show 1"));
    for (const char* expected : {"05", "04", "03", "02", "01"}) {
        EXPECT_EQ(TextOf("CountDownTextR"), expected);
        EXPECT_EQ(services.rewardedInterstitialShows, 0);
        RunFor(1.0);
    }
    EXPECT_EQ(services.rewardedInterstitialShows, 1);
    EXPECT_TRUE(Active("Rewarded_IntersPopUp"));
    RunFor(1.0);
    EXPECT_FALSE(Active("Rewarded_IntersPopUp"));
    EXPECT_EQ(services.log.back(), "hide 1");

    // A new visit of the menu counts from 5 again.
    ProcessState::IsFromPlayScene = true;
    engine->LoadScene(1);
    Frames(2);
    EXPECT_EQ(TextOf("CountDownTextR"), "05");
}

TEST_F(MenuTest, HomeThenSkipShowsOneInterstitialThenTheMainPanel) {
    ProcessState::IsHome = true;
    ProcessState::IsFromPlayScene = true;
    OpenMenu();
    RunFor(1.5);
    EXPECT_FALSE(Clickable("OnPlayClick"));  // the offer covers the main panel
    ASSERT_TRUE(Click("SkipRewardedInter"));
    EXPECT_FALSE(ProcessState::IsHome);
    EXPECT_EQ(services.interstitials, 1);
    EXPECT_FALSE(Active("Rewarded_IntersPopUp"));
    EXPECT_TRUE(Active("Loading"));
    RunFor(1.95);
    EXPECT_TRUE(Active("Loading"));
    RunFor(0.1);
    EXPECT_FALSE(Active("Loading"));
    EXPECT_TRUE(Clickable("OnPlayClick"));
    // The skipped countdown never asks for its ad.
    RunFor(5.0);
    EXPECT_EQ(services.rewardedInterstitialShows, 0);
    EXPECT_EQ(services.interstitials, 1);
}

TEST_F(MenuTest, SkipWithoutHomeGoesToTheMainPanelAfterOneSecond) {
    ProcessState::IsFromPlayScene = true;
    OpenMenu();
    ASSERT_TRUE(Click("SkipRewardedInter"));
    RunFor(0.98);
    EXPECT_TRUE(Active("Loading"));
    RunFor(0.04);
    EXPECT_FALSE(Active("Loading"));
    EXPECT_EQ(services.interstitials, 0);
}

TEST_F(MenuTest, BackButtonReturnsFromLevelsWithoutAnAdAndFromModesWithOne) {
    OpenMenu();
    RunFor(0.5);
    ASSERT_TRUE(Click("OnPlayClick"));
    RunFor(2.0);  // the garage's interstitial step and its short loading screen
    const int before = services.interstitials;
    ASSERT_TRUE(Click("PlayButton"));
    EXPECT_TRUE(services.Logged("show 2"));
    ASSERT_TRUE(Click("OnModeSelection1"));
    EXPECT_TRUE(Active("LevelTracksPanel"));
    EXPECT_EQ(Prefs::GetInt(kModeKey), 1);

    ASSERT_TRUE(Click("BackButton"));
    EXPECT_FALSE(Active("LevelTracksPanel"));
    EXPECT_TRUE(Active("ModeSelectionPanel"));
    EXPECT_EQ(services.interstitials, before);

    services.log.clear();
    ASSERT_TRUE(Click("BackButton"));
    EXPECT_FALSE(Active("ModeSelectionPanel"));
    EXPECT_TRUE(Active("GaragePanel"));
    EXPECT_EQ(services.interstitials, before + 1);
    EXPECT_TRUE(services.Logged("hide 2"));

    // From the garage the back button of the dispatch does nothing.
    menu().OnWhichButtonClick("BackButton");
    EXPECT_TRUE(Active("GaragePanel"));
    EXPECT_EQ(services.interstitials, before + 1);
}

TEST_F(MenuTest, OnceALevelIsChosenTheLoadingScreenStaysAndTheMenusTakeNoInput) {
    Prefs::SetInt("LevelCompleted", 3);
    OpenMenu();
    RunFor(0.5);
    ASSERT_TRUE(Click("OnPlayClick"));
    RunFor(2.0);
    ASSERT_TRUE(Click("PlayButton"));
    ASSERT_TRUE(Click("OnModeSelection1"));
    ASSERT_TRUE(Click("BackButton"));
    ASSERT_TRUE(Click("BackButton"));  // to the garage: the menu's interstitial step starts (1 s)
    ASSERT_TRUE(Click("PlayButton"));
    ASSERT_TRUE(Click("OnModeSelection1"));
    ASSERT_TRUE(Click("Lev3"));
    EXPECT_TRUE(Active("Loading"));
    EXPECT_FALSE(Clickable("BackButton"));  // the loading screen shields the menus

    // Whatever reaches a control or an operation from now on changes nothing.
    Find("SelectPickup4")->GetComponent<Button>()->onClick.Invoke();
    Find("Lev1")->GetComponent<Button>()->onClick.Invoke();
    menu().StuntLev(2);
    menu().OnWhichButtonClick("BackButton");
    menu().OnModeSelection(2);
    EXPECT_EQ(Prefs::GetInt(kCarKey), 0);
    EXPECT_EQ(Prefs::GetInt("Level"), 3);
    EXPECT_FALSE(Prefs::HasKey("LevelStunt"));
    EXPECT_EQ(Prefs::GetInt(kModeKey), 1);
    EXPECT_TRUE(Active("LevelTracksPanel"));

    RunFor(1.5);  // the step BACK started is over: it leaves the loading screen to the level
    EXPECT_TRUE(Active("Loading"));
    EXPECT_EQ(Scene(), "MainScene");
    RunFor(2.6);
    EXPECT_EQ(Scene(), "PlayScene");
}

TEST_F(MenuTest, FreeCoinsPayFiveHundredOnceAndShowTheCongratulation) {
    OpenMenu();
    ASSERT_TRUE(Click("GetFreeCoins_Panel"));
    EXPECT_TRUE(Active("VideoAdPopUp"));
    ASSERT_TRUE(Click("WatchVideoAd"));
    EXPECT_EQ(services.rewardedShows, 1);
    EXPECT_EQ(services.tag, kRewardFreeCoins);
    services.Reward();
    Frames(1);
    EXPECT_EQ(Prefs::GetInt(kGameCoinsKey), 33350 + 500);
    EXPECT_EQ(TextOf("TotalGameCoins"), "33850");
    EXPECT_FALSE(services.watched);
    EXPECT_EQ(services.tag, "");
    EXPECT_TRUE(Active("CongoPopUp"));
    Frames(5);
    EXPECT_EQ(Prefs::GetInt(kGameCoinsKey), 33850);
    RunFor(2.0);
    EXPECT_FALSE(Active("CongoPopUp"));
}

TEST_F(MenuTest, FreeCoinsWithoutAnAdPayNothing) {
    services.rewardedFills = false;
    OpenMenu();
    menu().OnWhichButtonClick("WatchVideoAd");
    // The tag is written after the show, so it reads "Free_Coins" with the flag clear.
    EXPECT_EQ(services.tag, kRewardFreeCoins);
    Frames(3);
    EXPECT_EQ(Prefs::GetInt(kGameCoinsKey), 33350);
    EXPECT_FALSE(Active("CongoPopUp"));
}

TEST_F(MenuTest, RewardsForOtherScreensAreLeftAlone) {
    OpenMenu();
    services.tag = kRewardDoubleReward;
    services.Reward();
    Frames(3);
    EXPECT_TRUE(services.watched);
    EXPECT_EQ(services.tag, kRewardDoubleReward);
    EXPECT_EQ(Prefs::GetInt(kGameCoinsKey), 33350);
}

// Every row of the menu's button table, pressed in a fresh menu (after what it needs), shows its
// effect; a row added without a line here fails, as does a line here for a name the table lost.
TEST_F(MenuTest, EveryListedButtonHasItsEffect) {
    struct Row {
        bool fromPlayScene;  // the menu opens after a level run (the rewarded offer is up)
        std::function<void()> before;
        std::function<bool()> effect;
    };
    int adsBefore = 0;
    const std::map<std::string, Row> rows = {
        {"RateUs", {false, {}, [&] { return services.Logged("event RateUS") && services.Logged("open " + Settings::Get("store.page")); }}},
        {"OnExit", {false, {}, [&] { return Active("ExitPanel") && services.log.back() == "show 1"; }}},
        {"Yes", {false, {}, [&] { return engine->quitRequested(); }}},
        {"No",
         {false, [&] { menu().OnWhichButtonClick("OnExit"); },
          [&] { return !Active("ExitPanel") && services.log.back() == "hide 1"; }}},
        {"BackFromSettings",
         {false, [&] { ASSERT_TRUE(Click("OnSettingClick")); },
          [&] { return !Active("SettingPanel") && Active("Mainpanel") && services.interstitials == adsBefore + 1; }}},
        {"BackButton",
         {false,
          [&] {
              menu().OnModeSelection(1);
              RunFor(0.6);
          },
          [&] { return !Active("LevelTracksPanel") && Active("ModeSelectionPanel"); }}},
        {"SkipRewardedInter", {true, {}, [&] { return !Active("Rewarded_IntersPopUp") && Active("Loading"); }}},
        {"GetFreeCoins_Panel", {false, {}, [&] { return Active("VideoAdPopUp"); }}},
        {"WatchVideoAd", {false, {}, [&] { return services.tag == kRewardFreeCoins && services.rewardedShows == 1; }}},
    };
    std::set<std::string> listed;
    for (const PickupTruckMainHandler::ButtonRow& b : PickupTruckMainHandler::Buttons()) {
        SCOPED_TRACE(b.name);
        EXPECT_TRUE(listed.insert(b.name).second) << "listed twice";
        const auto row = rows.find(b.name);
        ASSERT_NE(row, rows.end()) << "a button without its check here";
        store = PrefStore::InMemory();
        Prefs::Use(store.get());
        ProcessState::Reset();
        services = FakeServices{};
        MakeEngine();
        ProcessState::IsFromPlayScene = row->second.fromPlayScene;
        OpenMenu();
        if (!row->second.fromPlayScene) RunFor(8.0);  // past the greeting's banners
        if (row->second.before) row->second.before();
        adsBefore = services.interstitials;
        menu().OnWhichButtonClick(b.name);
        EXPECT_TRUE(row->second.effect());
    }
    EXPECT_EQ(listed.size(), rows.size()) << "a check here for a name the table no longer lists";
}

TEST_F(MenuTest, UnknownButtonNamesDoNothing) {
    OpenMenu();
    RunFor(8.0);  // past the greeting's banners
    const auto log = services.log;
    const int ads = services.interstitials;
    for (const char* name : {"rateus", "", "Exit", "BackButton ", "SkipRewardedInter2"}) menu().OnWhichButtonClick(name);
    EXPECT_EQ(services.log, log);
    EXPECT_EQ(services.interstitials, ads);
    EXPECT_TRUE(Active("Mainpanel"));
    EXPECT_FALSE(Active("Loading"));
    EXPECT_FALSE(engine->quitRequested());
}

TEST_F(MenuTest, ExitQuestionAndTheBackKey) {
    OpenMenu();
    ASSERT_TRUE(Click("OnExit"));
    EXPECT_TRUE(Active("ExitPanel"));
    EXPECT_TRUE(services.Logged("show 1"));
    EXPECT_FALSE(Clickable("OnPlayClick"));
    ASSERT_TRUE(Click("No"));
    EXPECT_FALSE(Active("ExitPanel"));
    EXPECT_EQ(services.log.back(), "hide 1");
    ASSERT_TRUE(Click("OnExit"));
    ASSERT_TRUE(Click("Yes"));
    EXPECT_TRUE(engine->quitRequested());

    MakeEngine();
    OpenMenu();
    Input::System().SetKey("Escape", true);
    Frames(1);
    EXPECT_TRUE(engine->quitRequested());  // at once, without the question
    EXPECT_FALSE(Active("ExitPanel"));
}

TEST_F(MenuTest, ShareRateAndPrivacyUseTheSettings) {
    Settings::ClearForTests();
    Settings::Define({"share.link", "https://store.example/ridgeback", Settings::Kind::Url, {}, ""});
    Settings::Define({"store.page", "market://details?id=com.example.ridgeback", Settings::Kind::Url, {}, ""});
    Settings::Define({"privacy.page", "https://example.org/privacy", Settings::Kind::Url, {}, ""});
    OpenMenu();
    ASSERT_TRUE(Click("Share"));
    EXPECT_TRUE(services.Logged("share text/plain|Korvamix|https://store.example/ridgeback"));
    EXPECT_TRUE(Active("ShareNotice"));
    EXPECT_TRUE(Clickable("RateUs"));  // the notice only informs
    RunFor(2.05);
    EXPECT_FALSE(Active("ShareNotice"));
    ASSERT_TRUE(Click("RateUs"));
    EXPECT_TRUE(services.Logged("open market://details?id=com.example.ridgeback"));
    EXPECT_EQ(services.log.back(), "event RateUS");
    ASSERT_TRUE(Click("PrivacyPolicy"));
    EXPECT_EQ(services.log.back(), "open https://example.org/privacy");

    // Where sharing does not go through the clipboard there is nothing to tell.
    services.shareCopies = false;
    RunFor(1.0);
    ASSERT_TRUE(Click("Share"));
    EXPECT_FALSE(Active("ShareNotice"));
    Settings::ClearForTests();
}

TEST_F(MenuTest, ModeChoiceAfterALevelRunTriesTheHouseAdOnce) {
    ProcessState::IsAd = true;
    OpenMenu();
    CPInterstitialAd& houseAd = *menu()._cppopUpAd;
    houseAd.IsAdLoaded = true;  // as when the feed's picture has arrived
    garage().OnGaragePlayClick();
    menu().OnModeSelection(2);
    EXPECT_FALSE(Active("ModeSelectionPanel"));
    EXPECT_FALSE(Active("LevelStuntPanel"));
    EXPECT_FALSE(Prefs::HasKey(kModeKey));
    RunFor(0.47);
    EXPECT_FALSE(Active("AdHolder"));
    RunFor(0.04);
    // The level panel and the house ad come up together, the ad above it.
    EXPECT_TRUE(Active("LevelStuntPanel"));
    EXPECT_TRUE(Active("AdHolder"));
    EXPECT_FALSE(houseAd.CanShowAd());
    EXPECT_FALSE(Clickable("StuntLev1"));
    EXPECT_EQ(Prefs::GetInt(kModeKey), 2);
    EXPECT_FALSE(ProcessState::IsAd);

    // The second choice of the visit: the panel at once, no house ad.
    houseAd.BeforeAdLoadSetup();
    houseAd.IsAdLoaded = true;
    menu().OnWhichButtonClick("BackButton");
    menu().OnModeSelection(4);
    EXPECT_TRUE(Active("LevelParkingPanel"));
    RunFor(1.0);
    EXPECT_FALSE(Active("AdHolder"));
    EXPECT_TRUE(houseAd.CanShowAd());
}

TEST_F(MenuTest, HouseAdThatIsNotReadyIsNotShown) {
    ProcessState::IsAd = true;
    OpenMenu();
    menu().OnModeSelection(1);
    RunFor(1.0);
    EXPECT_TRUE(Active("LevelTracksPanel"));
    EXPECT_FALSE(Active("AdHolder"));
    EXPECT_TRUE(Clickable("Lev1"));
    // With no view at all the hook does nothing either.
    menu()._cppopUpAd = nullptr;
    menu().OnAdCrossPer();
}

TEST_F(MenuTest, BackFromSettingsRunsTheMenuInterstitial) {
    OpenMenu();
    ASSERT_TRUE(Click("OnSettingClick"));
    EXPECT_TRUE(Active("SettingPanel"));
    EXPECT_EQ(services.log.back(), "show 1");
    ASSERT_TRUE(Click("BackFromSettings"));
    EXPECT_FALSE(Active("SettingPanel"));
    EXPECT_TRUE(Active("Mainpanel"));
    EXPECT_EQ(services.interstitials, 1);
    EXPECT_TRUE(services.Logged("hide 1"));
}

TEST_F(MenuTest, ClickSoundPlaysForHalfASecondOnEveryClick) {
    OpenMenu();
    auto* sound = Find("ButtonSound");
    EXPECT_FALSE(sound->activeSelf());
    ASSERT_TRUE(Click("OnSettingClick"));
    EXPECT_TRUE(sound->activeSelf());
    EXPECT_TRUE(sound->GetComponent<AudioSource>()->isPlaying());
    RunFor(0.3);
    ASSERT_TRUE(Click("SoundOn"));  // a second click restarts the sound
    EXPECT_EQ(sound->GetComponent<AudioSource>()->time(), 0.0);
    RunFor(0.25);
    EXPECT_TRUE(sound->activeSelf());
    RunFor(0.3);
    EXPECT_FALSE(sound->activeSelf());
}

TEST_F(MenuTest, WelcomeGreetsTheFirstMenuOfAProcessOnly) {
    OpenMenu();
    EXPECT_TRUE(services.Logged("hide 0"));
    EXPECT_FALSE(Active("WelcomS"));
    RunFor(1.0);
    EXPECT_TRUE(Active("WelcomS"));
    EXPECT_FALSE(PickUpTruckLoading::FirstTime);
    EXPECT_TRUE(Clickable("OnPlayClick"));  // a greeting, never in the way
    RunFor(2.0);
    EXPECT_TRUE(services.Logged("show 0"));
    EXPECT_TRUE(services.Logged("show 2"));
    RunFor(4.0);
    EXPECT_EQ(services.log.back(), "hide 2");
    RunFor(0.6);
    EXPECT_FALSE(Active("WelcomS"));

    services.log.clear();
    engine->LoadScene(1);
    RunFor(8.0);
    EXPECT_FALSE(services.Logged("show 0"));
    EXPECT_FALSE(Find("WelcomS")->activeSelf());
}

// Mode selection shows banner slot 2 itself; opened while the greeting shows it too, the greeting's
// hide must not take it away (a level panel behind mode selection keeps it as well).
TEST_F(MenuTest, TheGreetingLeavesModeSelectionItsBanner) {
    for (const char* screen : {"ModeSelectionPanel", "LevelStuntPanel"}) {
        SCOPED_TRACE(screen);
        PickUpTruckLoading::FirstTime = true;
        engine.reset();
        OpenMenu();
        RunFor(3.05);
        ASSERT_TRUE(services.Logged("show 2"));
        Find(screen)->SetActive(true);
        services.log.clear();
        RunFor(4.0);
        EXPECT_FALSE(services.Logged("hide 2"));
        Find(screen)->SetActive(false);
    }
}

}  // namespace
}  // namespace menu_test

namespace menu_test {
namespace {

// No control of the menu lies under a banner slot of the ad manager (top centre 320×50, bottom left
// 300×250, bottom right 320×50, on the 1280×720 reference screen), so a banner never hides one.
TEST_F(MenuTest, NoControlLiesUnderABannerSlot) {
    OpenMenu();
    const UiRect slots[] = {{480, 670, 320, 50}, {0, 0, 300, 250}, {960, 0, 320, 50}};
    auto overlaps = [](const UiRect& a, const UiRect& b) {
        return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
    };
    int checked = 0;
    for (Selectable* s : engine->FindObjectsOfType<Selectable>(true)) {
        const UiLayout layout = LayoutOf(s->gameObject());
        if (!layout.onCanvas() || layout.canvas->gameObject().name() != "MenuCanvas") continue;
        ++checked;
        for (const UiRect& slot : slots)
            EXPECT_FALSE(overlaps(layout.rect, slot)) << s->name() << " at " << layout.rect.x << "," << layout.rect.y;
    }
    EXPECT_GT(checked, 60);
}

}  // namespace
}  // namespace menu_test
