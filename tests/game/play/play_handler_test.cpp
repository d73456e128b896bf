// The play scene's controller driven directly: scene start, the timer, the outcome sequences, the
// reward and the continue, the buttons and switches.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <set>

#include "engine/audio/audio_source.h"
#include "engine/core/settings.h"
#include "engine/physics/collider.h"
#include "engine/physics/rigidbody.h"
#include "engine/render/light.h"
#include "engine/render/render_settings.h"
#include "engine/vehicle/player_vehicles.h"
#include "engine/vehicle/vehicle_camera.h"
#include "engine/vehicle/vehicle_controller.h"
#include "game/play/pick_up_truck_play_handler.h"
#include "game/play/replay_view.h"
#include "game/play/run_recorder.h"
#include "game/play/text_pulse.h"
#include "game/play/truck/shoot_3d_manager.h"
#include "game/scenes/play_panels.h"
#include "game/scenes/play_world_builder.h"
#include "game/scenes/replay_view_builder.h"
#include "play_test_support.h"

using namespace rb;
using namespace rb::game;
using rb::game::testing::PlayWorld;

namespace {

// The controller with the scene's own panels, sounds, camera and look, on stand-in trucks, without
// levels or the HUD.
struct MiniPlay : PlayWorld {
    PickUpTruckPlayHandler* h = nullptr;
    // Entry 1 of the controller's truck list, which StartRun chooses by default; otherTruck is
    // entry 0.
    GameObject* truck = nullptr;
    GameObject* otherTruck = nullptr;
    // Read while the scene is built, so a test has to fill it before StartRun. Trucks beyond its
    // end count as needing no ads.
    std::vector<int> adsToWatch;  // the truck list's ads per truck; none by default

    GameObject* Obj(Scene& s, const std::string& name, bool active = true) {
        GameObject* g = s.CreateObject(name);
        g->SetActive(active);
        return g;
    }
    // Left inactive, so that a truck found active after the start was activated by the controller.
    GameObject* Truck(Scene& s, const std::string& name) {
        GameObject* t = s.CreateObject(name);
        t->AddComponent<Rigidbody>()->SetMass(1000);
        t->AddComponent<BoxCollider>();
        t->AddComponent<VehicleController>();
        t->SetActive(false);
        return t;
    }
    // The controller with the scene's own parts, made by the scene's builders. Plain bodies with the
    // vehicle controller stand in for the trucks (the real ones need their data and drive in the drive
    // tests) and enter the controller's lists as the scene's trucks do.
    void Build(Scene& s) {
        // The controller comes first because the builders below fill in its fields. Every build
        // sets h, truck and otherTruck anew, so pointers a test kept from before a restart or a
        // scene load must not be used.
        h = s.CreateObject("Controller")->AddComponent<PickUpTruckPlayHandler>();
        BuildPlayLook(s, *h);
        BuildPlayCamera(s, *h);
        h->MountainBg = BuildMountainBackdrop(s);
        BuildPlaySounds(s, *h);
        // Active, as the trigger handler leaves it once the run starts.
        BuildRewinder(s, *h)->SetActive(true);
        GameObject* canvas = BuildPlayCanvas(s);
        BuildDrivingPanel(*canvas, *h);
        // Dereferences the controller's rewind counter, so the rewinder has to be built before
        // this panel.
        BuildRewindPanel(*canvas, *h, *h->_shoot3DManager);
        BuildSuspensionPanel(*canvas, *h);
        BuildPausePanel(*canvas, *h);
        BuildCompletionPanel(*canvas, *h);
        BuildFailurePanel(*canvas, *h);
        BuildNotices(*canvas, *h);
        BuildReplayView(s, *canvas, *h);
        otherTruck = Truck(s, "Truck0");
        truck = Truck(s, "Truck1");
        int index = 0;
        // The order of this list decides the truck indices: otherTruck enters as 0 and truck as 1,
        // in step with index and with the numbers in the object names.
        for (GameObject* t : {otherTruck, truck}) {
            const std::string n = std::to_string(index);
            // With adsToWatch = {0, 4} truck 1 needs four ads; with the list empty both trucks get
            // 0. The size check comes first so that a short list is not read past its end.
            const int ads = index < static_cast<int>(adsToWatch.size()) ? adsToWatch[static_cast<size_t>(index)] : 0;
            AddPlayTruck(*h, {t, Obj(s, "Arrow" + n), Obj(s, "HeadLight" + n + "L", false), Obj(s, "HeadLight" + n + "R", false)},
                         ads);
            ++index;
        }
        // Values the tests tell apart from the builders' own: the zoom reads the follow camera's
        // distance, the weather sets the sun, and the run's start closes a pause menu left open.
        h->ChaseCam->thirdPersonDistance = 7.5f;
        h->DirectionalLight->GetComponent<Light>()->intensity = 0.5f;
        h->PausePanel->SetActive(true);
    }
    // Starts the scene with the given mode, level and truck stored.
    void StartRun(int mode = 1, int level = 1, int truckIndex = 1) {
        // Mode, level and truck must be in place before StartScene, because the controller reads
        // them as the scene starts.
        Prefs::SetInt(kModeKey, mode);
        // A mode outside the valid range has no keys to look up, so only the mode itself is stored
        // for it.
        if (IsValidMode(mode)) Prefs::SetInt(KeysFor(mode).levelChoice, level);
        ProcessState::PickupNo = truckIndex;
        // The menu scene stays empty. It only has to be registered so that a button leaving for it
        // finds something to load.
        engine->RegisterScene(1, "MainScene", [](Scene&) {});
        // The builder runs on every load of scene 2, so a restart or a next level from within a
        // test builds the whole set again and moves h to the new controller.
        engine->RegisterScene(2, "PlayScene", [this](Scene& s) { Build(s); });
        engine->StartScene(2);
        // One frame is run here, so tests see the scene after its first update.
        engine->Frame();
    }
    // Runs the outcome sequence to its panel: 1 s real, the interstitial step, 1 s real.
    void FinishSequence() { RunReal(2.2); }
    // A failure with its continue paid: the rewind panel is up.
    void FailAndContinue() {
        h->OnLvlFail();
        // The failure panel has to be up before its button is pressed, as it would be for the
        // player.
        FinishSequence();
        h->PlayUiButtons("OnVideoAd_FailPanel");
        // Stands for the ad having been watched to its end. The controller picks the flag up
        // during the next frame, hence the frame right after it.
        services.watched = true;
        engine->Frame();
    }
    int Coins() { return Prefs::GetInt(kGameCoinsKey); }
};

TEST_F(MiniPlay, SceneStartActivatesTheChosenTruckWithItsEngineOffAndWritesFirstRunDefaults) {
    StartRun(2, 7, 1);
    EXPECT_TRUE(truck->activeSelf());
    EXPECT_FALSE(otherTruck->activeSelf());
    EXPECT_FALSE(truck->GetComponent<VehicleController>()->engineOn());
    EXPECT_EQ(h->Timer, 260);
    // The default of -1 tells a stored 0 apart from a key that was never written.
    EXPECT_EQ(Prefs::GetInt(kControlNoKey, -1), 0);
    EXPECT_EQ(Prefs::GetString(kSoundKey), "On");
    EXPECT_FALSE(h->PausePanel->activeSelf());
    EXPECT_TRUE(ProcessState::IsFromPlayScene);
    EXPECT_TRUE(ProcessState::IsAd);
    EXPECT_TRUE(services.awake);
    // No banner while driving, the menu greeting's top banner included.
    EXPECT_TRUE(services.Called("HideBanner 0"));
    EXPECT_TRUE(services.Called("HideBanner 1"));
    EXPECT_TRUE(services.Called("HideBanner 2"));
    // Compares the whole list, so an extra event or a changed order fails too.
    EXPECT_EQ(services.events, (std::vector<std::string>{"start 2 7", "truck 1"}));
    // The zoom slider starts at the follow camera's own distance and reaches 5 units farther.
    EXPECT_FLOAT_EQ(h->CameraZoomSlider->minValue(), 7.5f);
    EXPECT_FLOAT_EQ(h->CameraZoomSlider->maxValue(), 12.5f);
    EXPECT_FLOAT_EQ(h->CameraZoomSlider->value(), 7.5f);
}

TEST_F(MiniPlay, StoredSoundOffLeavesTheAudioPauseAlone) {
    Prefs::SetString(kSoundKey, "Off");
    // Paused beforehand, so a start that wrongly set the audio going would show in the last check.
    engine->System<AudioSystem>().SetPause(true);
    StartRun();
    EXPECT_EQ(Prefs::GetString(kSoundKey), "Off");
    EXPECT_TRUE(engine->System<AudioSystem>().paused());
}

TEST_F(MiniPlay, OnlyAUsableTruckDrivesElseTruckZeroAndThatChoiceIsStored) {
    struct Case {
        const char* what;
        int chosen;
        int adsKey;      // "Ad_WatchedForPickup_1"; -1: never stored
        int bought;      // "Buy_Pickup1"; -1: never stored
        bool fromCommandLine;
        int car;         // "Car" as stored before the run
        int drives;      // the truck that drives, and the "Car" stored after
    };
    // Truck 1 is the one in question in every row with a valid index, and it needs four ads. Two
    // ads left keep it locked, 0 left or a bought value of 1 unlocks it, and a bought value of 3
    // does not count. The command line gets past the lock. The last row stores a Car of 7, which
    // the start must replace with 1.
    const Case cases[] = {
        {"beyond the list", 9, -1, -1, false, 9, 0},
        {"below the list", -2, -1, -1, false, -2, 0},
        {"never shown in the garage, ads still to watch", 1, -1, -1, false, 1, 0},
        {"ads still to watch", 1, 2, -1, false, 1, 0},
        {"the marker of another truck", 1, 2, 3, false, 1, 0},
        {"unlocked by ads", 1, 0, -1, false, 1, 1},
        {"bought", 1, 2, 1, false, 1, 1},
        {"named on the command line", 1, 2, -1, true, 1, 1},
        {"usable, with a damaged Car", 1, 0, -1, false, 7, 1},
    };
    adsToWatch = {0, 4};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Restart();
        store = PrefStore::InMemory();  // a fresh store per case
        // Prefs has to be pointed at the new store at once, before anything reads or writes a key,
        // since the fixture no longer keeps the old one.
        Prefs::Use(store.get());
        // A value of -1 skips the write, so the key is truly absent and not stored as some
        // default.
        if (c.adsKey >= 0) Prefs::SetInt(AdWatchedForPickupKey(1), c.adsKey);
        if (c.bought >= 0) Prefs::SetInt(BuyPickupKey(1), c.bought);
        Prefs::SetInt(kCarKey, c.car);
        ProcessState::PickupNoFromCommandLine = c.fromCommandLine;
        StartRun(1, 1, c.chosen);
        EXPECT_EQ(ProcessState::PickupNo, c.drives);
        // Checked apart from PickupNo because the choice is kept in two places, the process state
        // and the stored key, and both must agree after a fallback.
        EXPECT_EQ(Prefs::GetInt(kCarKey), c.drives);
        EXPECT_EQ(truck->activeSelf(), c.drives == 1);
        EXPECT_EQ(otherTruck->activeSelf(), c.drives == 0);
        EXPECT_EQ(services.events.back(), "truck " + std::to_string(c.drives));
        // The flag belongs to the process and outlives the scene, so it is cleared before it can
        // unlock the truck in the next case.
        ProcessState::PickupNoFromCommandLine = false;
    }
}

TEST_F(MiniPlay, WeatherSetsSunAmbientSkyAndRain) {
    struct Case {
        int weather;
        float sun;
        bool night;
        bool rain;
    };
    for (const Case c : {Case{0, 1.1f, false, false}, Case{1, 0.1f, true, false}, Case{2, 0.3f, true, true}}) {
        SCOPED_TRACE(c.weather);
        Restart();
        // Process state is read at the start of the scene, so the weather is set after Restart and
        // before StartRun.
        ProcessState::WhichWeather = c.weather;
        StartRun();
        EXPECT_FLOAT_EQ(h->DirectionalLight->GetComponent<Light>()->intensity, c.sun);
        // The look belongs to the scene, so it is fetched again in each round from the scene just
        // started.
        const RenderSettings& look = RenderSettings::Of(engine->activeScene());
        EXPECT_EQ(look.skybox, c.night ? h->SkyboxNight : h->SkyboxDay);
        EXPECT_EQ(look.ambientLight, c.weather == 0 ? h->DayColor : c.weather == 1 ? h->NightColor : h->RainColor);
        EXPECT_EQ(h->RAIN->activeSelf(), c.rain);
        // The far hills fade into the fog, so under a dark sky it has to be dark too.
        const float fogLight = (look.fogColor.r + look.fogColor.g + look.fogColor.b) / 3.0f;
        if (c.night) EXPECT_LT(fogLight, 0.15f);
        else EXPECT_GT(fogLight, 0.5f);
    }
    // Another value changes nothing.
    Restart();
    ProcessState::WhichWeather = 5;
    StartRun();
    // 0.5 is the value Build gave the sun. It matches none of the three weathers, so it shows that
    // the value 5 left the light untouched.
    EXPECT_FLOAT_EQ(h->DirectionalLight->GetComponent<Light>()->intensity, 0.5f);
}

TEST_F(MiniPlay, ParkingHidesArrowsAndBackdropAndOffersNoContinue) {
    // Mode 4 is parking. The failure panel starts with its plain buttons showing in place of the
    // ones that offer a continue.
    StartRun(4, 3);
    EXPECT_FALSE(h->ResumeBtnsPanel->activeSelf());
    EXPECT_TRUE(h->FailBtnsPanel->activeSelf());
    EXPECT_FALSE(h->MountainBg->activeSelf());
    for (auto& a : h->DirectionalArrows) EXPECT_FALSE(a->activeSelf());
    EXPECT_FLOAT_EQ(h->SceneCam->farClipPlane, 1000.0f);
    const RenderSettings& look = RenderSettings::Of(engine->activeScene());
    // The fog starts behind the camera. With a linear falloff from -110 to 650 it already covers
    // 110 / 760, about 14 percent, at distance 0.
    EXPECT_FLOAT_EQ(look.fogStartDistance, -110.0f);
    EXPECT_FLOAT_EQ(look.fogEndDistance, 650.0f);
    EXPECT_EQ(services.events, (std::vector<std::string>{"start 4 3", "truck 1"}));
}

TEST_F(MiniPlay, AnUnknownModeSendsOnlyTheTruckEvent) {
    // StartRun stores no level for mode 9. The run still starts and reports its truck, but the
    // event that names mode and level is left out.
    StartRun(9);
    EXPECT_EQ(services.events, (std::vector<std::string>{"truck 1"}));
}

TEST_F(MiniPlay, TheBackdropFollowsTheTruckExceptInParking) {
    StartRun(1);
    truck->transform().SetPosition(glm::vec3(30, 4, -12));
    RunGame(0.1);
    // Compared with the truck's present position and not the one set above, because the body may
    // move during the 0.1 s. One unit of slack allows for that.
    EXPECT_NEAR(glm::distance(h->MountainBg->transform().position(), truck->transform().position()), 0.0f, 1.0f);
}

TEST_F(MiniPlay, TimerFailsAtOneSecondLeftAfter259GameSecondsThenFreezes) {
    StartRun();
    // One second takes the timer from 260 to 259, which is 4 minutes and 19 seconds. Both parts
    // are shown with two digits.
    RunGame(1.0);
    EXPECT_EQ(h->MinText->text(), "04");
    EXPECT_EQ(h->SecText->text(), "19");
    // Together with the first second this makes 250 s, less a microsecond, and brings the timer
    // from 260 to 10, where the ticking and the pulsing seconds are on.
    RunGame(249.0 - 1e-6);
    EXPECT_EQ(h->Timer, 10);
    EXPECT_TRUE(h->TicTicSound->activeSelf());
    EXPECT_TRUE(h->SecText->GetComponent<TextPulse>()->enabled());
    EXPECT_FALSE(h->IsLevelFAil);
    // Nine more seconds take the timer from 10 to 1, at 259 s in all. The level fails there and
    // the display never gets to 00:00.
    RunGame(9.0);
    EXPECT_EQ(h->Timer, 1);
    EXPECT_EQ(h->MinText->text() + ":" + h->SecText->text(), "00:01");
    EXPECT_TRUE(h->IsLevelFAil);
    EXPECT_FALSE(h->TicTicSound->activeSelf());
    EXPECT_TRUE(h->FailSound->activeSelf());
    FinishSequence();
    EXPECT_TRUE(h->LevelFailed->activeSelf());
    EXPECT_FALSE(truck->GetComponent<VehicleController>()->engineOn());
    // While the failure panel is up the game runs at 1/100000 speed: the display stands at 00:01.
    RunReal(30.0);
    // At this speed 30 real seconds are only 0.0003 game seconds, far too little for the timer's
    // next step.
    EXPECT_EQ(h->SecText->text(), "01");
    EXPECT_DOUBLE_EQ(Time::timeScale(), 0.00001);
}

TEST_F(MiniPlay, TheOutcomeSequenceSlowsFreezesWaitsForTheAdAndOpensItsPanel) {
    // Keeps the ad open until the test sets moveOn, so that the waiting step in the middle of the
    // sequence can be observed.
    services.interstitialEndsAtOnce = false;
    StartRun(3, 5);
    h->TotalLevelCoins = 1150;
    h->OnLvlCpmlt();
    // The first stage is slow motion, set as soon as the outcome is reported. The near standstill
    // follows only after one real second.
    EXPECT_DOUBLE_EQ(Time::timeScale(), 0.05);
    EXPECT_FALSE(h->PlayPanel->activeSelf());
    EXPECT_FALSE(h->BgSound->activeSelf());
    EXPECT_TRUE(h->CompleteSound->activeSelf());
    EXPECT_EQ(h->TotalEarnCoinsT->text(), "1150");
    // The offer shows twice the level's coins, 2 x 1150, before anything is paid.
    EXPECT_EQ(h->DoubleCoin_Ad_Text->text(), "2300");
    // Just past the first real second: the clock is now almost stopped and the ad has been
    // requested. Game time could not drive these steps, so they are measured in real time.
    RunReal(1.05);
    EXPECT_DOUBLE_EQ(Time::timeScale(), 0.00001);
    EXPECT_TRUE(services.Called("ShowInterstitial"));
    RunReal(5.0);  // the ad is still up: nothing opens
    EXPECT_FALSE(h->LevelComplete->activeSelf());
    services.moveOn = true;
    // Half a second after the ad ends the panel must still be closed; the 0.6 s below bring the
    // wait to 1.1 s and past the one second step.
    RunReal(0.5);
    EXPECT_FALSE(h->LevelComplete->activeSelf());  // one more real second
    RunReal(0.6);
    EXPECT_TRUE(h->LevelComplete->activeSelf());
    EXPECT_TRUE(services.Called("ShowBanner 1"));
    EXPECT_EQ(services.events.back(), "complete 3 5");
}

TEST_F(MiniPlay, AFailureIsHandledOnceAndNeverOverAWonLevel) {
    StartRun(1, 2);
    h->OnLvlFail();
    // A second report, as from water touched again while the first is being handled. It must not
    // start another sequence, and the count of ad requests shows that.
    h->OnLvlFail();
    FinishSequence();
    EXPECT_EQ(std::count(services.calls.begin(), services.calls.end(), "ShowInterstitial"), 1);
    EXPECT_EQ(services.events.back(), "fail 1 2");

    Restart();
    // The recorded calls would otherwise carry over from the first half of the test.
    services.calls.clear();
    StartRun(1, 2);
    h->OnLvlCpmlt();
    h->OnLvlFail();  // water while the completion sequence runs
    FinishSequence();
    EXPECT_TRUE(h->LevelComplete->activeSelf());
    EXPECT_FALSE(h->LevelFailed->activeSelf());
    EXPECT_FALSE(h->FailSound->activeSelf());
}

TEST_F(MiniPlay, SingleRewardIsPaidOnceAndThenShowsTheWaysOut) {
    Prefs::SetInt(kGameCoinsKey, 500);
    StartRun();
    h->TotalLevelCoins = 1100;
    h->OnLvlCpmlt();
    FinishSequence();
    // The ways out stay hidden until a reward is taken, so the player cannot leave without
    // collecting.
    EXPECT_FALSE(h->CompletePanelBtns->activeSelf());
    h->PlayUiButtons("OnLoseReward");
    // A second press must not pay again: 500 + 1100 gives 1600, while paying twice would give
    // 2700.
    h->PlayUiButtons("OnLoseReward");
    EXPECT_EQ(Coins(), 1600);
    EXPECT_FALSE(h->DoubleRewardBtn->activeSelf());
    EXPECT_TRUE(h->CompletePanelBtns->activeSelf());
}

TEST_F(MiniPlay, DoubledRewardAddsExactlyTwiceAndShowsTheDoubledFigure) {
    Prefs::SetInt(kGameCoinsKey, 500);
    StartRun();
    h->TotalLevelCoins = 1150;
    h->OnLvlCpmlt();
    FinishSequence();
    h->PlayUiButtons("OnDoubleReward");
    EXPECT_TRUE(services.Called("ShowRewardedVideoAd"));
    // The tag says what the ad was for. When the ad has been watched, the controller uses it to
    // choose which reward to grant.
    EXPECT_EQ(services.tag, kRewardDoubleReward);
    services.watched = true;  // the ad paid out
    engine->Frame();
    // Twice the level's coins in total, not the single reward with a doubled one on top: 500 +
    // 2300 = 2800.
    EXPECT_EQ(Coins(), 500 + 2300);
    EXPECT_EQ(h->TotalEarnCoinsT->text(), "2300");
    EXPECT_FALSE(h->DoubleRewardBtn->activeSelf());
    EXPECT_TRUE(h->CompletePanelBtns->activeSelf());
    EXPECT_TRUE(h->CongoPopUp->activeSelf());
    // Flag and tag are both used up with the payment; left standing, they could grant the reward
    // again in a later frame.
    EXPECT_FALSE(services.watched);
    EXPECT_EQ(services.tag, "");
    // The pop-up has to close by real time, because the game clock is almost stopped while the
    // completion panel is up.
    RunReal(1.05);
    EXPECT_FALSE(h->CongoPopUp->activeSelf());
    h->PlayUiButtons("OnLoseReward");  // nothing more to take
    EXPECT_EQ(Coins(), 2800);
}

TEST_F(MiniPlay, NoAdForTheDoubledRewardShowsNothingAndKeepsTheOffer) {
    // No rewarded ad can be shown. Unlike a continue in the same situation, which brings up the
    // sorry pop-up, the doubled reward stays on offer without a message.
    services.rewardedFill = false;
    StartRun();
    h->OnLvlCpmlt();
    FinishSequence();
    h->PlayUiButtons("OnDoubleReward");
    EXPECT_EQ(services.tag, kRewardDoubleReward);  // written after the request
    RunReal(0.5);
    EXPECT_FALSE(h->SorryPopUp->activeSelf());
    // The button is still there, so the player can try again or take the single reward.
    EXPECT_TRUE(h->DoubleRewardBtn->activeSelf());
}

TEST_F(MiniPlay, AdNotAvailableShowsTheSorryPopUpOnce) {
    services.tag = kRewardAdNotAvailable;  // left by the menu before the run
    StartRun();
    // The frame inside StartRun is enough to pick the tag up, and clearing the tag is what keeps
    // the message to one showing.
    EXPECT_TRUE(h->SorryPopUp->activeSelf());
    EXPECT_EQ(services.tag, "");
    RunReal(2.05);
    EXPECT_FALSE(h->SorryPopUp->activeSelf());
    // Three more seconds, longer than the pop-up stays up, to show that it does not come back.
    RunReal(3.0);
    EXPECT_FALSE(h->SorryPopUp->activeSelf());
}

TEST_F(MiniPlay, ARewardWithAForeignTagIsConsumedWithoutEffect) {
    Prefs::SetInt(kGameCoinsKey, 10);
    StartRun();
    // A tag this scene has no reward for. The flag is cleared all the same, so the watched ad
    // cannot be counted later against another tag.
    services.tag = kRewardFreeCoins;
    services.watched = true;
    engine->Frame();
    EXPECT_FALSE(services.watched);
    EXPECT_EQ(services.tag, "");
    EXPECT_EQ(Coins(), 10);
    EXPECT_FALSE(h->CongoPopUp->activeSelf());
}

TEST_F(MiniPlay, AContinueOpensTheRewindPanelAndTheRewindControlsEndTheFailure) {
    StartRun();
    h->OnLvlFail();
    FinishSequence();
    h->PlayUiButtons("OnVideoAd_FailPanel");
    EXPECT_EQ(services.tag, kRewardResumeMission);
    services.watched = true;
    engine->Frame();
    EXPECT_TRUE(h->PanelRewinder->activeSelf());
    EXPECT_FALSE(h->LevelFailed->activeSelf());
    EXPECT_FALSE(h->FailSound->activeSelf());
    EXPECT_TRUE(h->BgSound->activeSelf());
    // Paying for the continue does not end the failure. The flag stays set and the clock stays
    // almost stopped until the player drives on.
    EXPECT_TRUE(h->IsLevelFAil);
    EXPECT_DOUBLE_EQ(Time::timeScale(), 0.00001);

    h->PlayUiButtons("OnPointerDRewindSystem");
    EXPECT_TRUE(h->IsPointerD);
    EXPECT_FALSE(h->IsPointerU);
    EXPECT_TRUE(h->_shoot3DManager->isrecord);
    // The clock has to run while the rewind is held, since the rewind moves the truck back over
    // game time.
    EXPECT_DOUBLE_EQ(Time::timeScale(), 1.0);
    h->PlayUiButtons("OnPointerURewindSystem");
    EXPECT_FALSE(h->IsPointerD);
    EXPECT_TRUE(h->IsPointerU);
    EXPECT_FALSE(h->_shoot3DManager->isrecord);

    // Made kinematic by hand, because nothing was rewound here that could have left the body held.
    // The button must hand it back to the physics.
    truck->GetComponent<Rigidbody>()->SetKinematic(true);
    h->PlayUiButtons("EngineBtn");
    EXPECT_FALSE(truck->GetComponent<Rigidbody>()->isKinematic());
    EXPECT_FALSE(h->IsLevelFAil);
    EXPECT_TRUE(h->PlayPanel->activeSelf());
    EXPECT_DOUBLE_EQ(Time::timeScale(), 1.0);
}

// "DRIVE ON" and "RECORD" both end the continue: the rewind panel goes, the driving display comes
// back, the counter records again (so a later failure can be rewound as well), the engine runs.
TEST_F(MiniPlay, DrivingOnEndsTheContinueAndRecordsAgain) {
    // Both buttons go through the same steps, each in a fresh run, so a difference between them
    // shows up under its name.
    for (const char* button : {"EngineBtn", "IsRecord"}) {
        SCOPED_TRACE(button);
        Restart();
        StartRun();
        FailAndContinue();
        ASSERT_TRUE(h->PanelRewinder->activeSelf());
        h->PlayUiButtons("OnPointerDRewindSystem");
        // Lets a little game time pass with the rewind held, so that the release below ends a hold
        // that really ran.
        RunGame(0.1);
        h->PlayUiButtons("OnPointerURewindSystem");  // the counter stands while the truck is held
        EXPECT_FALSE(h->_shoot3DManager->isrecord);
        h->PlayUiButtons(button);
        EXPECT_FALSE(h->PanelRewinder->activeSelf());
        EXPECT_TRUE(h->PlayPanel->activeSelf());
        EXPECT_TRUE(h->BgSound->activeSelf());
        EXPECT_TRUE(h->_shoot3DManager->isrecord);
        EXPECT_FALSE(h->IsLevelFAil);
        // Once this is false a new failure is accepted again, which the second half of the loop
        // relies on.
        EXPECT_FALSE(h->OutcomeRunning());
        EXPECT_FALSE(truck->GetComponent<Rigidbody>()->isKinematic());
        EXPECT_TRUE(truck->GetComponent<VehicleController>()->engineOn());
        EXPECT_DOUBLE_EQ(Time::timeScale(), 1.0);
        // Outside the continue the rewind controls do nothing, a late release included.
        h->PlayUiButtons("OnPointerURewindSystem");
        h->PlayUiButtons("OnPointerDRewindSystem");
        EXPECT_FALSE(h->IsPointerD);
        // Within a continue a release stops the recording. If it also did so here, the rest of the
        // run would not be recorded and a later failure could not be rewound.
        EXPECT_TRUE(h->_shoot3DManager->isrecord);
        // A second failure in the run is handled and can be continued again.
        services.calls.clear();
        FailAndContinue();
        // The list was emptied just before, so this request belongs to the second failure and not
        // the first.
        EXPECT_TRUE(services.Called("ShowInterstitial"));
        EXPECT_TRUE(h->PanelRewinder->activeSelf());
        h->PlayUiButtons("OnPointerDRewindSystem");
        EXPECT_TRUE(h->IsPointerD);
    }
}

TEST_F(MiniPlay, DrivingOnWhileTheRewindIsHeldLetsItGo) {
    StartRun();
    FailAndContinue();
    // Puts three seconds on the counter. With an empty one the rewind would stop in the same frame
    // it starts, and there would be nothing held to let go.
    h->_shoot3DManager->m_time = 3.0f;
    h->PlayUiButtons("OnPointerDRewindSystem");
    // The press only sets the flag; the rewind itself starts during the frame.
    engine->Frame();
    EXPECT_TRUE(h->_shoot3DManager->m_is_rewinding);
    h->PlayUiButtons("EngineBtn");
    EXPECT_FALSE(h->IsPointerD);
    EXPECT_FALSE(h->_shoot3DManager->m_is_rewinding);
    // One more frame, since a flag left set would start the rewind again and hold the truck after
    // the player has driven on.
    engine->Frame();
    EXPECT_FALSE(h->_shoot3DManager->m_is_rewinding);
    EXPECT_FALSE(truck->GetComponent<Rigidbody>()->isKinematic());
}

TEST_F(MiniPlay, NoRewindsOutsideAContinue) {
    StartRun();
    // No failure has happened, so the press must leave no trace, neither in the flag nor in the
    // next frame.
    h->PlayUiButtons("OnPointerDRewindSystem");
    EXPECT_FALSE(h->IsPointerD);
    engine->Frame();
    EXPECT_FALSE(h->_shoot3DManager->m_is_rewinding);
    // A continue's reward with no failure being handled grants nothing.
    services.tag = kRewardResumeMission;
    services.watched = true;
    engine->Frame();
    // Neither the rewind panel nor the congratulation may appear, because there is no failure to
    // continue from.
    EXPECT_FALSE(h->PanelRewinder->activeSelf());
    EXPECT_FALSE(h->CongoPopUp->activeSelf());
}

// The last seconds tick only while the clock runs: a panel's sequence stops the ticking, and only
// what sets the clock going again brings it back (never after the time-out, nor after a win).
TEST_F(MiniPlay, TheLastSecondsTickOnlyWhileTheClockRuns) {
    struct Case {
        const char* what;
        int timerAt;  // the timer after one more game second
        // A plain function pointer, so the lambdas in the table capture nothing and get the
        // fixture as their argument.
        void (*open)(MiniPlay&);
        const char* resume;  // nullptr: nothing resumes the clock
        bool ticksAfter;
    };
    // In the time-out row the timer has already failed the level when FailAndContinue reports a
    // failure once more. That second report is dropped, and the continue goes on from the first.
    const Case cases[] = {
        {"pause", 10, [](MiniPlay& t) { t.h->PlayUiButtons("Pause"); }, "Resume", true},
        {"water, drive on", 10, [](MiniPlay& t) { t.FailAndContinue(); }, "EngineBtn", true},
        {"water, record", 10, [](MiniPlay& t) { t.FailAndContinue(); }, "IsRecord", true},
        {"time-out, drive on", 1, [](MiniPlay& t) { t.FailAndContinue(); }, "EngineBtn", false},
        {"complete", 10, [](MiniPlay& t) { t.h->OnLvlCpmlt(); }, nullptr, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Restart();
        StartRun();
        // Set one higher so that the timer reaches the value by its own step: 11 to 10 sets the
        // ticking going, 2 to 1 ends the time.
        h->Timer = c.timerAt + 1;
        RunGame(1.0);
        ASSERT_EQ(h->Timer, c.timerAt);
        EXPECT_EQ(h->TicTicSound->activeSelf(), c.timerAt == 10);
        c.open(*this);
        // Gives pause and completion the time to finish their sequences. The rows with a continue
        // have already been through theirs and only wait here.
        FinishSequence();
        EXPECT_FALSE(h->TicTicSound->activeSelf());
        if (c.resume) h->PlayUiButtons(c.resume);
        // After a time-out driving on leaves the ticking off, although the clock runs again. In
        // the completion row nothing was pressed, so it must simply have stayed off.
        EXPECT_EQ(h->TicTicSound->activeSelf(), c.ticksAfter);
    }
}

TEST_F(MiniPlay, NoAdForAContinueShowsSorryAndKeepsTheFailurePanel) {
    services.rewardedFill = false;
    StartRun();
    h->OnLvlFail();
    FinishSequence();
    h->PlayUiButtons("OnVideoAd_FailPanel");
    // The pop-up appears from the controller's update and not from the press itself, so a frame
    // has to pass first.
    engine->Frame();
    EXPECT_TRUE(h->SorryPopUp->activeSelf());
    EXPECT_TRUE(h->LevelFailed->activeSelf());
    // Giving up the continue swaps the buttons on the same panel and does not close it.
    h->PlayUiButtons("OnLose_FailPanel");
    EXPECT_TRUE(h->FailBtnsPanel->activeSelf());
    EXPECT_FALSE(h->ResumeBtnsPanel->activeSelf());
}

TEST_F(MiniPlay, IsRecordReleasesTheTruckAndRestartsTheGame) {
    StartRun();
    h->OnLvlFail();
    FinishSequence();
    // Held by hand, as a rewind would leave it. No continue was paid here: the button works
    // straight from the failure panel.
    truck->GetComponent<Rigidbody>()->SetKinematic(true);
    h->PlayUiButtons("IsRecord");
    EXPECT_FALSE(truck->GetComponent<Rigidbody>()->isKinematic());
    EXPECT_FALSE(h->IsLevelFAil);
    EXPECT_TRUE(h->_shoot3DManager->isrecord);
    EXPECT_DOUBLE_EQ(Time::timeScale(), 1.0);
}

// Pause and an outcome in one moment: the outcome is what the player gets, the pause gives way.
TEST_F(MiniPlay, PauseGivesWayToAnOutcome) {
    struct Case {
        const char* what;
        // Chooses the order of the two events; pauseRunsFor only matters when the pause comes
        // first.
        bool pauseFirst;
        bool win;
        double pauseRunsFor;  // real seconds of the pause sequence before the outcome
    };
    const Case cases[] = {
        {"pause, then a failure in the same frame", true, false, 0.0},
        {"pause, then the finish in its slow-down", true, true, 0.5},
        {"pause menu open, then a failure", true, false, 2.5},
        {"a failure, then pause", false, false, 0.0},
        {"the finish, then pause", false, true, 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Restart();
        StartRun();
        // Holds either ending in one callable, so both orders below can use it.
        auto outcome = [&] { c.win ? h->OnLvlCpmlt() : h->OnLvlFail(); };
        if (c.pauseFirst) {
            h->PlayUiButtons("Pause");
            // The three waits reach different stages: none puts both in one frame, 0.5 s falls in
            // the pause's slow-down, and 2.5 s is past the opening of its menu.
            RunReal(c.pauseRunsFor);
            outcome();
        } else {
            outcome();
            h->PlayUiButtons("Pause");
            h->PlayUiButtons("Resume");  // nothing to resume either
        }
        EXPECT_FALSE(h->PausePanel->activeSelf());
        FinishSequence();
        RunReal(2.5);  // long enough for a pause sequence to have opened its menu
        EXPECT_FALSE(h->PausePanel->activeSelf());
        EXPECT_EQ(h->LevelComplete->activeSelf(), c.win);
        EXPECT_EQ(h->LevelFailed->activeSelf(), !c.win);
        EXPECT_FALSE(h->PlayPanel->activeSelf());
        // The clock must still be at its near standstill. A pause or resume that took effect late
        // would have changed it.
        EXPECT_DOUBLE_EQ(Time::timeScale(), 0.00001);
        // The pause menu's banner went with it; the completion panel shows its own.
        std::string slot1;
        // Keeps only the last call for banner 1, which decides whether it is showing. The start of
        // each run hides that banner, so there is a call to find even when no pause menu opened.
        for (const std::string& call : services.calls)
            if (call == "ShowBanner 1" || call == "HideBanner 1") slot1 = call;
        EXPECT_EQ(slot1, c.win ? "ShowBanner 1" : "HideBanner 1");
    }
}

TEST_F(MiniPlay, PauseAndResume) {
    StartRun();
    h->PlayUiButtons("Pause");
    FinishSequence();
    EXPECT_TRUE(h->PausePanel->activeSelf());
    EXPECT_FALSE(h->PlayPanel->activeSelf());
    EXPECT_EQ(PlayerVehicles::ActiveVehicle(), truck->GetComponent<VehicleController>());
    // The game clock does not silence the engine, so pausing swaps its sound set for a silent one
    // and Resume puts the driving set back.
    EXPECT_EQ(truck->GetComponent<VehicleController>()->engineSound, EngineSound::Silent());
    h->PlayUiButtons("Resume");
    EXPECT_FALSE(h->PausePanel->activeSelf());
    EXPECT_TRUE(h->PlayPanel->activeSelf());
    EXPECT_TRUE(h->BgSound->activeSelf());
    EXPECT_DOUBLE_EQ(Time::timeScale(), 1.0);
    EXPECT_EQ(truck->GetComponent<VehicleController>()->engineSound, EngineSound::Driving());
    // The last call of all, so the pause menu's banner is gone and nothing was shown after it.
    EXPECT_EQ(services.calls.back(), "HideBanner 1");
}

TEST_F(MiniPlay, LeavingButtons) {
    // The stored level before and after the press, and the build index of the scene that follows:
    // 1 for the menu, 2 for the play scene.
    struct Case {
        int mode;
        const char* button;
        const char* key;
        int before, after;
        int sceneLoaded;
    };
    // Next raises the stored level by one, 4 to 5 or 1 to 2, and loads the play scene again.
    // Restart and Home leave it as it was. The modes differ so that each one's own key is checked.
    const Case cases[] = {
        {2, "Next", "LevelStunt", 4, 5, 2},
        {4, "Next", "Parking_Levels", 1, 2, 2},
        {1, "Restart", "Level", 3, 3, 2},
        {3, "Home", "LevelSpline", 6, 6, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button);
        Restart();
        // Process state that an earlier case may have set. Without the reset the last check could
        // pass or fail on an old value.
        ProcessState::IsHome = false;
        StartRun(c.mode, c.before);
        h->PlayUiButtons(c.button);
        EXPECT_EQ(Prefs::GetInt(c.key), c.after);
        // The press only asks for the load, which is carried out by the next frame. After it h
        // points to a new controller or to one that is gone.
        engine->Frame();
        EXPECT_EQ(engine->activeScene().buildIndex(), c.sceneLoaded);
        EXPECT_EQ(ProcessState::IsHome, std::string(c.button) == "Home");
    }
}

TEST_F(MiniPlay, RateUsOpensTheStorePage) {
    StartRun();
    h->PlayUiButtons("RateUs");
    // Stops the test here if no page was opened, because the next line reads the first entry.
    ASSERT_EQ(services.urls.size(), 1u);
    EXPECT_EQ(services.urls[0], Settings::Get("store.page"));
}

TEST_F(MiniPlay, SuspensionPanelHoldsTheTruckAndLetsGoWithAFixedDrag) {
    StartRun();
    // Some drag other than 0.01, to show that closing the panel writes its fixed value and does
    // not restore the one from before.
    truck->GetComponent<Rigidbody>()->SetDrag(0.3f);
    h->PlayUiButtons("Suspension");
    EXPECT_TRUE(h->SuspensionPanel->activeSelf());
    // The truck is held by a very high drag and not by making it kinematic, so the physics still
    // works on it while the panel is open.
    EXPECT_FLOAT_EQ(truck->GetComponent<Rigidbody>()->drag(), 2000.0f);
    h->PlayUiButtons("SuspensionClose");
    EXPECT_FALSE(h->SuspensionPanel->activeSelf());
    EXPECT_FLOAT_EQ(truck->GetComponent<Rigidbody>()->drag(), 0.01f);
}

TEST_F(MiniPlay, HeadlightsToggleTogether) {
    StartRun();
    h->PlayUiButtons("OnLight");
    EXPECT_TRUE(h->IsLight);
    // Every entry is checked, the lamps of the truck not driven included, as the switch goes
    // through the whole list.
    for (auto& l : h->HeadLight) EXPECT_TRUE(l->activeSelf());
    h->PlayUiButtons("OnLight");
    EXPECT_FALSE(h->IsLight);
    for (auto& l : h->HeadLight) EXPECT_FALSE(l->activeSelf());
}

TEST_F(MiniPlay, ZoomSliderSetsTheActiveCameraDistance) {
    StartRun();
    // Set without the slider's callback, so the new distance can only come from the button name
    // handled on the next line.
    h->CameraZoomSlider->SetValueWithoutNotify(10.0f);
    h->PlayUiButtons("OnCameraZoom_Slider");
    EXPECT_FLOAT_EQ(PlayerVehicles::cameraDistance(), 10.0f);
}

TEST_F(MiniPlay, ChangeControlCyclesTouchWheelTiltAndLeavesTheJoystickAlone) {
    StartRun();
    struct Step {
        int mode;
        bool arrow, tilt, steering;
    };
    // The steps build on each other, from the 0 stored at the start to 2, then 1, then back to 0,
    // with one control group showing at each step.
    for (const Step s : {Step{2, false, false, true}, Step{1, true, false, false}, Step{0, false, true, false}}) {
        h->ChangeControl();
        EXPECT_EQ(PlayerVehicles::mobileControlModeIndex(), s.mode);
        EXPECT_EQ(h->ArrowS->activeSelf(), s.arrow);
        EXPECT_EQ(h->TiltS->activeSelf(), s.tilt);
        EXPECT_EQ(h->SteeringS->activeSelf(), s.steering);
    }
    // Mode 3 is outside the cycle. The call must change neither the mode nor the groups, so the
    // tilt group from the last step is still showing.
    PlayerVehicles::SetMobileControlModeIndex(3);
    h->ChangeControl();
    EXPECT_EQ(PlayerVehicles::mobileControlModeIndex(), 3);
    EXPECT_TRUE(h->TiltS->activeSelf());
}

TEST_F(MiniPlay, SoundSwitch) {
    StartRun();
    struct Case {
        const char* stored;  // nullptr: absent
        const char* written;
        bool paused;
    };
    // Only a stored "On" switches the sound off. Any other text, as "Loud" here, counts as off and
    // becomes "On".
    for (const Case c : {Case{"On", "Off", true}, Case{"Off", "On", false}, Case{"Loud", "On", false}}) {
        Prefs::SetString(kSoundKey, c.stored);
        h->SoundOnOff();
        EXPECT_EQ(Prefs::GetString(kSoundKey), c.written) << c.stored;
        EXPECT_EQ(engine->System<AudioSystem>().paused(), c.paused) << c.stored;
    }
}

TEST_F(MiniPlay, ClickSoundPlaysForHalfAGameSecond) {
    StartRun();
    h->ClickSound();
    EXPECT_TRUE(h->ButtonSound->activeSelf());
    // Just over the half second, in game time.
    RunGame(0.55);
    EXPECT_FALSE(h->ButtonSound->activeSelf());
}

// Every row of the button table, pressed in a fresh run (after what it needs), shows its effect; a
// row added without a line here fails, as does a line here for a name the table lost.
TEST_F(MiniPlay, EveryListedButtonHasItsEffect) {
    using Step = std::function<void(MiniPlay&)>;
    struct Row {
        Step before;  // what the press needs first; may be empty
        std::function<bool(MiniPlay&)> effect;
    };
    // Rows that share a setup or an effect use these two, so that both drive-on buttons are held
    // to the same result.
    auto rewindPanelUp = [](MiniPlay& t) { t.FailAndContinue(); };
    auto continueEnded = [](MiniPlay& t) {
        return t.h->PlayPanel->activeSelf() && !t.h->PanelRewinder->activeSelf() &&
               t.truck->GetComponent<VehicleController>()->engineOn();
    };
    // Each entry pairs a button name with its setup and the effect to look for. The checks lean on
    // values a fresh run does not have, so a button that did nothing would be noticed.
    const std::map<std::string, Row> rows = {
        {"Pause", {{}, [](MiniPlay& t) { return !t.h->PlayPanel->activeSelf() && Time::timeScale() < 0.1; }}},
        {"Resume",
         {[](MiniPlay& t) {
              t.h->PlayUiButtons("Pause");
              t.FinishSequence();
          },
          [](MiniPlay& t) { return !t.h->PausePanel->activeSelf() && Time::timeScale() == 1.0; }}},
        {"Restart",
         {{}, [](MiniPlay& t) {
              // The load waits for the next frame, so it is run here before the scene is looked
              // at.
              t.engine->Frame();
              return t.engine->activeScene().buildIndex() == 2 && Prefs::GetInt(KeysFor(1).levelChoice) == 1;
          }}},
        {"Next", {{}, [](MiniPlay&) { return Prefs::GetInt(KeysFor(1).levelChoice) == 2; }}},
        {"Home", {{}, [](MiniPlay&) { return ProcessState::IsHome; }}},
        {"RateUs", {{}, [](MiniPlay& t) { return t.services.urls.size() == 1; }}},
        {"OnLoseReward",
         {[](MiniPlay& t) { t.h->TotalLevelCoins = 120; },
          [](MiniPlay& t) { return t.Coins() == 120 && t.h->CompletePanelBtns->activeSelf(); }}},
        {"OnDoubleReward",
         {{}, [](MiniPlay& t) { return t.services.tag == kRewardDoubleReward && t.services.Called("ShowRewardedVideoAd"); }}},
        {"OnVideoAd_FailPanel",
         {{}, [](MiniPlay& t) { return t.services.tag == kRewardResumeMission && t.services.Called("ShowRewardedVideoAd"); }}},
        {"OnLose_FailPanel",
         {{}, [](MiniPlay& t) { return t.h->FailBtnsPanel->activeSelf() && !t.h->ResumeBtnsPanel->activeSelf(); }}},
        {"OnPointerDRewindSystem", {rewindPanelUp, [](MiniPlay& t) { return t.h->IsPointerD && !t.h->IsPointerU; }}},
        {"OnPointerURewindSystem",
         {[](MiniPlay& t) {
              t.FailAndContinue();
              t.h->PlayUiButtons("OnPointerDRewindSystem");
          },
          [](MiniPlay& t) { return t.h->IsPointerU && !t.h->_shoot3DManager->isrecord; }}},
        {"IsRecord", {rewindPanelUp, continueEnded}},
        {"EngineBtn", {rewindPanelUp, continueEnded}},
        {"Suspension", {{}, [](MiniPlay& t) { return t.h->SuspensionPanel->activeSelf(); }}},
        {"SuspensionClose",
         {[](MiniPlay& t) { t.h->PlayUiButtons("Suspension"); },
          [](MiniPlay& t) {
              return !t.h->SuspensionPanel->activeSelf() && t.truck->GetComponent<Rigidbody>()->drag() == 0.01f;
          }}},
        {"OnLight", {{}, [](MiniPlay& t) { return t.h->IsLight && t.h->HeadLight[0]->activeSelf(); }}},
        {"OnCameraZoom_Slider",
         {[](MiniPlay& t) { t.h->CameraZoomSlider->SetValueWithoutNotify(10.0f); },
          [](MiniPlay&) { return PlayerVehicles::cameraDistance() == 10.0f; }}},
        // A run with recorded steps: the replay view opens on it over the play scene's UI.
        {"Replay",
         {[](MiniPlay& t) {
              // The recorder has to exist before the 0.2 s of driving, or the replay view would
              // have no steps to open on.
              RunRecorder::Create(t.engine->activeScene());
              t.RunGame(0.2);
          },
          [](MiniPlay& t) {
              return t.h->ReplayViewer->isOpen() && t.h->ReplayViewer->ReplayPanel->activeInHierarchy() &&
                     !t.h->PlayPanel->activeInHierarchy();
          }}},
    };
    std::set<std::string> listed;
    for (const PickUpTruckPlayHandler::ButtonRow& b : PickUpTruckPlayHandler::Buttons()) {
        SCOPED_TRACE(b.name);
        // The insert fails for a name already in the set, so a name listed twice is reported.
        EXPECT_TRUE(listed.insert(b.name).second) << "listed twice";
        const auto row = rows.find(b.name);
        // Fatal on purpose: the iterator is used below, and at the end of the map there is no row
        // behind it.
        ASSERT_NE(row, rows.end()) << "a button without its check here";
        Restart();
        store = PrefStore::InMemory();
        // Fresh store, flags and service state for each button, so that an effect left by the one
        // before cannot pass for this one's.
        Prefs::Use(store.get());
        ProcessState::IsHome = false;
        services.urls.clear();
        services.tag = kRewardNone;
        services.watched = false;
        StartRun(1, 1);
        // An empty std::function throws when called, so rows without a setup are skipped here.
        if (row->second.before) row->second.before(*this);
        h->PlayUiButtons(b.name);
        EXPECT_TRUE(row->second.effect(*this));
    }
    // Every listed name was found among the rows and the set holds each once, so equal sizes mean
    // that no row is left over.
    EXPECT_EQ(listed.size(), rows.size()) << "a check here for a name the table no longer lists";
}

TEST_F(MiniPlay, UnlistedButtonNamesDoNothing) {
    StartRun();
    // Near misses in case, length and trailing space, and an empty name: only an exact match
    // counts.
    for (const char* name : {"pause", "RESUME", "", "Next ", "OnCameraZoom"}) h->PlayUiButtons(name);
    EXPECT_FALSE(engine->IsSceneLoadPending());
    EXPECT_TRUE(h->PausePanel->activeSelf() == false && h->PlayPanel->activeSelf());
    // A count is enough, as a further request to the services would raise it.
    EXPECT_TRUE(services.calls.size() == 3u);  // the three banner hides of the run's start
}

}  // namespace
