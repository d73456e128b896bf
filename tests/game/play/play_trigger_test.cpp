// The truck's trigger handler driven by calling its volume entries directly: the level build per
// mode, checkpoints, coins, water, the finish volume and the finish with its progress and reward.
#include <gtest/gtest.h>

#include "engine/audio/audio_source.h"
#include "engine/physics/collider.h"
#include "engine/physics/rigidbody.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/primitives.h"
#include "engine/vehicle/vehicle_controller.h"
#include "game/play/auto_move_and_rotate.h"
#include "game/play/level_manager.h"
#include "game/play/pick_up_truck_play_handler.h"
#include "game/play/pickup_truckplayer_controller.h"
#include "game/play/truck/shoot_3d_manager.h"
#include "game/scenes/play_panels.h"
#include "play_test_support.h"

using namespace rb;
using namespace rb::game;
using rb::game::testing::PlayWorld;

namespace {

// Raw pointers to one level's scene objects, as Level() makes them. They own nothing: the coin
// dies about a second after it is picked up, and all of them end with the scene, so a test that
// looks at an object after its removal needs a Ref taken beforehand.
struct LevelParts {
    GameObject* level = nullptr;
    std::vector<GameObject*> checkpoints;
    GameObject* finish = nullptr;
    GameObject* onFinish = nullptr;
    GameObject* coin = nullptr;
    GameObject* water = nullptr;
};

// Fixture whose pointers are filled by Build(), which runs when StartRun() starts the scene.
// Restart() replaces the engine and leaves them dangling until the next StartRun(), so a test with
// several runs calls Restart() first, then StartRun(), and only then touches h, c, truck or the
// level lists.
struct TriggerWorld : PlayWorld {
    PickUpTruckPlayHandler* h = nullptr;
    PickupTruckplayerController* c = nullptr;
    GameObject* truck = nullptr;
    GameObject* message = nullptr;
    GameObject* arrow = nullptr;
    std::vector<LevelParts> tracks, parking, spline;

    // Makes a trigger box of 4 units a side under the given parent. The parent is the level, so
    // switching the level off takes its volumes out of play without touching their own active
    // flags.
    GameObject* Volume(Scene& s, GameObject& parent, const std::string& name, const std::string& tag, glm::vec3 at) {
        GameObject* g = s.CreateObject(name, &parent.transform());
        g->SetTag(tag);
        g->transform().SetPosition(at);
        auto* b = g->AddComponent<BoxCollider>();
        b->SetTrigger(true);
        b->SetSize(glm::vec3(4));
        return g;
    }
    // Lays a level out along z with its x offset applied to each volume, as the level object
    // itself is never moved. With three checkpoints they stand at z 20, 40 and 60, the volume that
    // opens the finish at 60 and the finish at 200. The level is returned inactive, so a test that
    // finds it active knows that the run start chose it.
    LevelParts Level(Scene& s, const std::string& name, int checkpoints, float x) {
        LevelParts p;
        p.level = s.CreateObject(name);
        auto* lm = p.level->AddComponent<levelManager>();
        for (int i = 0; i < checkpoints; ++i) {
            GameObject* cp = Volume(s, *p.level, "CheckPoint" + std::to_string(i + 1), "CheckPoint", {x, 0, 20.0f * (i + 1)});
            // Only the first checkpoint starts active; collecting one has to switch on the next,
            // which the order test checks.
            cp->SetActive(i == 0);
            lm->LevelsCheckPoint.emplace_back(cp);
            p.checkpoints.push_back(cp);
        }
        p.finish = Volume(s, *p.level, "Finish", "Finish", {x, 0, 200});
        // Collider and banner both start off, so a test can tell that opening the finish turned on
        // each of them.
        p.finish->GetComponent<BoxCollider>()->SetEnabled(false);
        GameObject* banner = CreateMeshObject(s, "FinishLine", Primitives::Box(), Colors::White, &p.finish->transform());
        banner->GetComponent<MeshRenderer>()->enabled = false;
        // As the scene builds it: in the last checkpoint's volume, and on only once that one is current.
        p.onFinish = Volume(s, *p.level, "OnFinish", "Untagged", {x, 0, 20.0f * static_cast<float>(checkpoints)});
        // With a single checkpoint the first is also the last, so the opener starts on; with two
        // or three it starts off.
        p.onFinish->SetActive(checkpoints <= 1);
        lm->OnFinishVolume = p.onFinish;
        lm->FinishVolume = p.finish;
        p.coin = Volume(s, *p.level, "Coin1", "Coin", {x, 1, 10});
        // The coin test reads this mover's speeds after the pickup to see the coin sent flying.
        p.coin->AddComponent<AutoMoveAndRotate>();
        p.water = Volume(s, *p.level, "Water1", "Water", {x + 20, 0, 50});
        p.level->SetActive(false);
        return p;
    }
    // The x value identifies the start point: tests read the truck's x back to learn which entry
    // was used.
    StartPoint Start(float x) { return {glm::vec3(x, 1, 0), glm::angleAxis(glm::radians(90.0f), glm::vec3(0, 1, 0))}; }

    // Scene builder that StartRun() registers. The handler comes first because the panel and
    // rewinder builders take it as an argument, and the message, rewinder and failure panel must
    // exist before the truck's controller is given them. The levels come last and go into both the
    // fixture's lists and the controller's, in the same order.
    void Build(Scene& s) {
        h = s.CreateObject("Controller")->AddComponent<PickUpTruckPlayHandler>();
        auto obj = [&s](const char* n, bool active) {
            GameObject* g = s.CreateObject(n);
            g->SetActive(active);
            return g;
        };
        // The controller's panels as the scene builds them; the failure panel is left open, so the
        // run's start closing it shows.
        GameObject* canvas = BuildPlayCanvas(s);
        BuildDrivingPanel(*canvas, *h);
        BuildPausePanel(*canvas, *h);
        BuildCompletionPanel(*canvas, *h);
        BuildFailurePanel(*canvas, *h);
        h->LevelFailed->SetActive(true);
        arrow = obj("Arrow0", true);
        arrow->transform().SetPosition(glm::vec3(0, 2, 0));
        h->DirectionalArrows = {arrow};
        h->ParkingEnv = obj("ParkingEnv", false);
        // An inactive template: the terrain a run uses is a clone of it, which TerrainCopies()
        // counts by its name.
        GameObject* env = obj("TerrainEnvironment", false);
        s.CreateObject("Ground", &env->transform());
        h->TerrainEnvironment = env;
        GameObject* rewinder = BuildRewinder(s, *h);

        truck = s.CreateObject("Truck");
        truck->AddComponent<Rigidbody>();
        truck->AddComponent<BoxCollider>();
        truck->AddComponent<VehicleController>();
        c = truck->AddComponent<PickupTruckplayerController>();
        truck->SetActive(false);
        h->AllPickUpTruck = {truck};

        message = BuildPickUpMessage(*canvas);
        // A marker text: still finding it after the start proves that nothing wrote a message.
        message->GetComponent<Text>()->SetText("scene text");
        c->CollectingThings_Text = message;
        c->LevelFailed = h->LevelFailed;
        c->CheckPointSound = obj("CheckPointSound", false);
        GameObject* coinSound = s.CreateObject("CoinsPick_Sound");
        // 800 samples at 8000 a second make a 0.1 s tone. With playOnAwake off below, a source
        // found playing was started by the pickup.
        coinSound->AddComponent<AudioSource>()->clip = AudioClip::FromSamples("beep", 1, 8000, std::vector<float>(800, 0.1f));
        coinSound->GetComponent<AudioSource>()->playOnAwake = false;
        c->CoinsPick_Sound = coinSound;
        c->shoot3dManager = rewinder;

        // Each level has its own x offset, so a position names its level, and the two track levels
        // differ in checkpoint count.
        tracks = {Level(s, "TrackLevel1", 3, 0), Level(s, "TrackLevel2", 2, 100)};
        spline = {Level(s, "SplineRoadLevel1", 1, 300)};
        parking = {Level(s, "ParkingLevel1", 1, 500), Level(s, "ParkingLevel2", 1, 600)};
        // Emptied first so that the lists hold exactly the levels above: level n must sit at index
        // n - 1, and the limit on level numbers follows from the list's size.
        for (auto* list : {&c->TrackLevels, &c->SplineRoadLevel, &c->Parking_Levels}) list->clear();
        for (auto& l : tracks) c->TrackLevels.emplace_back(l.level);
        for (auto& l : spline) c->SplineRoadLevel.emplace_back(l.level);
        for (auto& l : parking) c->Parking_Levels.emplace_back(l.level);
        c->PlayerStartingPositionTracks = {Start(0), Start(100)};
        c->PlayerStartingPositionSpline = {Start(300)};
        // One start point for two parking levels, on purpose: level 2 has to fall back on the
        // first one.
        c->PlayerStartingPosition_Parking = {Start(500)};
    }
    // Plays the menus' part and starts the scene. The mode and the level choice, stored under that
    // mode's own key, must be written before StartScene() because the run start reads them. Two
    // frames then pass, so the level is built when this returns.
    void StartRun(int mode, int level) {
        Prefs::SetInt(kModeKey, mode);
        Prefs::SetInt(KeysFor(mode).levelChoice, level);
        engine->RegisterScene(2, "PlayScene", [this](Scene& s) { Build(s); });
        engine->StartScene(2);
        engine->Frame();
        engine->Frame();
    }
    std::string Message() { return message->GetComponent<Text>()->text(); }
    // Counts active clones only. The template lacks the "(Clone)" suffix, so it does not add to
    // the number.
    int TerrainCopies() {
        int n = 0;
        for (const auto& o : engine->activeScene().objects())
            if (o->name() == "TerrainEnvironment(Clone)" && o->activeInHierarchy()) ++n;
        return n;
    }
};

TEST_F(TriggerWorld, TheRunStartBuildsTheStoredLevelOfItsMode) {
    PickupTruckplayerController::TotalCollectCoins = 350;  // left over from a previous run
    // Together with the coins above, a leftover that outlives a scene: a run start that did not
    // reset the scale would leave the game almost standing still.
    Time::SetTimeScale(0.00001);
    StartRun(1, 2);
    EXPECT_TRUE(tracks[1].level->activeSelf());
    EXPECT_FALSE(tracks[0].level->activeSelf());
    EXPECT_NEAR(truck->transform().position().x, 100.0f, 1e-3f);
    EXPECT_EQ(TerrainCopies(), 1);
    EXPECT_FALSE(h->LevelFailed->activeSelf());
    EXPECT_TRUE(h->_shoot3DManager->gameObject().activeSelf());
    EXPECT_DOUBLE_EQ(Time::timeScale(), 1.0);
    EXPECT_EQ(PickupTruckplayerController::TotalCollectCoins, 0);
    EXPECT_EQ(c->LM.get(), tracks[1].level->GetComponent<levelManager>());
    EXPECT_EQ(Message(), "CHECKPOINTS: <COLOR=orange> 2</COLOR>");
}

// Level 2's volumes stand at x 600, yet the truck has to appear at 500, the only parking start
// point.
TEST_F(TriggerWorld, ParkingLevelsStartAtTheFirstStartPointAndGetTheLot) {
    StartRun(4, 2);
    EXPECT_TRUE(parking[1].level->activeSelf());
    EXPECT_NEAR(truck->transform().position().x, 500.0f, 1e-3f);
    EXPECT_TRUE(h->ParkingEnv->activeSelf());
    EXPECT_EQ(TerrainCopies(), 0);
}

TEST_F(TriggerWorld, SplineLevelsGetNoTerrain) {
    StartRun(3, 1);
    EXPECT_TRUE(spline[0].level->activeSelf());
    EXPECT_EQ(TerrainCopies(), 0);
}

// The track list holds two levels, so the number is held to 1..2: 0 and -3 build level 1, and 7
// builds level 2. BuiltLevel() counts from 1, hence the minus one in the index.
TEST_F(TriggerWorld, ALevelNumberOutsideTheListBuildsTheNearestLevel) {
    for (const auto& [stored, built] : {std::pair{0, 1}, std::pair{7, 2}, std::pair{-3, 1}}) {
        SCOPED_TRACE(stored);
        Restart();
        StartRun(1, stored);
        EXPECT_EQ(c->BuiltLevel(), built);
        EXPECT_TRUE(tracks[static_cast<size_t>(built - 1)].level->activeSelf());
        EXPECT_EQ(Prefs::GetInt("Level"), stored);  // the stored choice is left alone
    }
}

// Mode 7 has no level list, so the run must come up without a level instead of falling back on the
// tracks.
TEST_F(TriggerWorld, AnUnknownModeBuildsNothingAndKeepsTheSceneMessage) {
    StartRun(7, 1);
    for (auto& l : tracks) EXPECT_FALSE(l.level->activeSelf());
    EXPECT_EQ(Message(), "scene text");
}

TEST_F(TriggerWorld, CheckpointsAreCollectedInOrderWithTheirMessage) {
    StartRun(1, 1);
    // A non-zero recorded time, so the zero expected after the checkpoint can only come from its
    // reset.
    h->_shoot3DManager->m_time = 3.0f;
    c->OnVolumeEntered(*tracks[0].checkpoints[0]);
    EXPECT_EQ(Message(), "CHECKPOINTS: <COLOR=orange>1</COLOR>/3");
    EXPECT_FALSE(tracks[0].checkpoints[0]->activeSelf());
    EXPECT_TRUE(tracks[0].checkpoints[1]->activeSelf());
    EXPECT_FLOAT_EQ(h->_shoot3DManager->m_time, 0.0f);  // a rewind never reaches back past it
    EXPECT_TRUE(c->CheckPointSound->activeSelf());
    // The sound object is switched on at the pickup and has to be off again once 2.05 s of game
    // time have passed.
    RunGame(2.05);
    EXPECT_FALSE(c->CheckPointSound->activeSelf());
    c->OnVolumeEntered(*tracks[0].checkpoints[1]);
    c->OnVolumeEntered(*tracks[0].checkpoints[2]);
    EXPECT_EQ(Message(), "CHECKPOINTS: <COLOR=orange>3</COLOR>/3");
    EXPECT_EQ(c->LM->Counter, 3);
}

TEST_F(TriggerWorld, CoinsPayFiftyEachAndFlyOff) {
    StartRun(1, 1);
    // A Ref turns false when its object is destroyed, which lets the end of the test ask about a
    // coin that is gone.
    Ref<GameObject> coin(tracks[0].coin);
    c->OnVolumeEntered(*coin);
    EXPECT_EQ(PickupTruckplayerController::TotalCollectCoins, 50);
    EXPECT_EQ(h->CollectCoinsInGame_Text->text(), "50");
    EXPECT_EQ(Message(), "COINS: <COLOR=orange> +50</COLOR>");
    // Off at the pickup, while the coin is still flying, so the same coin cannot be entered and
    // paid for twice.
    EXPECT_FALSE(coin->GetComponent<BoxCollider>()->enabled());
    EXPECT_TRUE(c->CoinsPick_Sound->GetComponent<AudioSource>()->isPlaying());
    auto* mover = coin->GetComponent<AutoMoveAndRotate>();
    EXPECT_EQ(mover->moveUnitsPerSecond.value, glm::vec3(0, 0, -10));
    EXPECT_EQ(mover->rotateDegreesPerSecond.value, glm::vec3(0, 0, 600));
    // Brackets the removal: the coin still exists after 0.9 s of game time and is gone by 1.1 s.
    RunGame(0.9);
    EXPECT_TRUE(coin);
    RunGame(0.2);
    EXPECT_FALSE(coin);
}

TEST_F(TriggerWorld, TheFinishStartsInertUntilTheVolumeAheadOfIt) {
    StartRun(1, 1);
    auto* box = tracks[0].finish->GetComponent<BoxCollider>();
    auto* banner = tracks[0].finish->GetComponentInChildren<MeshRenderer>(true);
    EXPECT_FALSE(box->enabled());
    EXPECT_FALSE(banner->enabled);
    // Level 1 has three checkpoints, so this volume is still inactive; the direct call goes past
    // physics and tests the handler's reaction alone.
    c->OnVolumeEntered(*tracks[0].onFinish);
    EXPECT_TRUE(box->enabled());
    EXPECT_TRUE(banner->enabled);
    EXPECT_EQ(Message(), "<COLOR=orange> FINISH LINE OPEN </COLOR>");
    EXPECT_FALSE(tracks[0].onFinish->activeSelf());  // once is enough
}

TEST_F(TriggerWorld, TheFinishOpensOnlyWithTheLastCheckpointAndTheArrowThenPointsAtIt) {
    // The volume that opens the finish sits in the last checkpoint: the truck meets both in one
    // physics step, in either order, and the news that the finish is open is what stays on screen.
    for (const bool openerFirst : {true, false}) {
        SCOPED_TRACE(openerFirst ? "opener first" : "checkpoint first");
        Restart();
        StartRun(1, 2);  // two checkpoints, off to the side of the arrow
        const LevelParts& l = tracks[1];
        auto heading = [&] { return arrow->transform().forward(); };
        // Unit vector from the arrow to an object. Its dot product with the heading is 1 when the
        // arrow points straight at it, and the 1e-4 tolerance allows under one degree. From the
        // arrow at x 0, the first checkpoint (100, 20 in x, z) lies about 79 degrees off the z
        // axis and the finish (100, 200) about 27, so the two headings cannot be confused.
        auto towards = [&](GameObject* g) { return glm::normalize(g->transform().position() - arrow->transform().position()); };
        EXPECT_FALSE(l.onFinish->activeInHierarchy());  // off while a checkpoint before the last remains
        EXPECT_NEAR(glm::dot(heading(), towards(l.checkpoints[0])), 1.0f, 1e-4f);
        c->OnVolumeEntered(*l.checkpoints[0]);
        EXPECT_TRUE(l.onFinish->activeInHierarchy());  // on together with the last checkpoint
        EXPECT_FALSE(l.finish->GetComponent<BoxCollider>()->enabled());
        GameObject* last = l.checkpoints[1];
        c->OnVolumeEntered(openerFirst ? *l.onFinish : *last);
        c->OnVolumeEntered(openerFirst ? *last : *l.onFinish);
        EXPECT_TRUE(l.finish->GetComponent<BoxCollider>()->enabled());
        EXPECT_EQ(Message(), "<COLOR=orange> FINISH LINE OPEN </COLOR>");
        EXPECT_EQ(c->LM->Counter, 2);
        // Gives the arrow a frame to turn to its new target.
        engine->Frame();
        EXPECT_NEAR(glm::dot(heading(), towards(l.finish)), 1.0f, 1e-4f);
    }
}

// The reward is 1000 for the finish plus the coins: three at 50 make 150, so 1150. The coin total
// is process-wide and survives Restart(), so the same 150 in each case also shows that the run
// start clears it. A finished level moves the counter only when it equals the counter and is not
// the last: level 2 with counter 2 gives 3, level 1 with counter 5 leaves 5.
TEST_F(TriggerWorld, FinishRecordsProgressAndComputesTheReward) {
    struct Case {
        int level, counter, counterAfter;
        bool next;
    };
    // Finishing an earlier level leaves the counter; the newest one unlocks the next; level 10 is the end.
    for (const Case k : {Case{1, 5, 5, false}, Case{2, 2, 3, true}, Case{10, 10, 10, false}}) {
        SCOPED_TRACE(k.level);
        Restart();
        Prefs::SetInt("LevelCompletedStunt", k.counter);
        Prefs::SetInt("FinishLevelCompletedStunt", 0);
        // Stunt has no levels in this world: the bookkeeping does not depend on them.
        StartRun(2, k.level);
        for (int i = 0; i < 3; ++i) {
            GameObject* coin = engine->activeScene().CreateObject("ExtraCoin" + std::to_string(i));
            coin->SetTag("Coin");
            // No mover on these coins: the handler has to pay for a coin without one.
            coin->AddComponent<BoxCollider>();
            c->OnVolumeEntered(*coin);
        }
        GameObject* finish = tracks[0].finish;
        c->OnVolumeEntered(*finish);
        EXPECT_EQ(h->TotalLevelCoins, 1150);
        EXPECT_EQ(h->TCoins_Collect_Complete->text(), "150");
        EXPECT_EQ(Message(), "<COLOR=orange> FINISH </COLOR>");
        EXPECT_FALSE(finish->GetComponent<BoxCollider>()->enabled());
        EXPECT_EQ(Prefs::GetInt("FinishLevelCompletedStunt"), 1);
        EXPECT_EQ(Prefs::GetInt("LevelCompletedStunt"), k.counterAfter);
        EXPECT_EQ(h->NextButton->activeSelf(), k.next);
        EXPECT_DOUBLE_EQ(Time::timeScale(), 0.05);  // the completion sequence began
    }
}

TEST_F(TriggerWorld, WaterFailsUnlessTheLevelIsWon) {
    StartRun(1, 1);
    c->OnVolumeEntered(*tracks[0].water);
    EXPECT_TRUE(h->IsLevelFAil);

    Restart();
    StartRun(1, 1);
    // An open completion panel is what marks the level as won here, and water must then be
    // ignored.
    h->LevelComplete->SetActive(true);
    c->OnVolumeEntered(*tracks[0].water);
    EXPECT_FALSE(h->IsLevelFAil);
}

// Outcomes that meet in one slow-down: the first is the one the player gets. A finish crossed while
// a failure is handled records no progress and pays nothing, and the line stays live, so after the
// continue the level is won as any run; the pause gives way to an outcome.
TEST_F(TriggerWorld, OneOutcomeAtATime) {
    // TimeOut calls the handler's failure directly, while Water and Finish go through the truck's
    // volume entry, so the cases cover outcomes arriving by both routes.
    enum Step { Pause, TimeOut, Water, Finish, Continue };
    struct Case {
        const char* what;
        std::vector<Step> steps;
        bool won, failed;
    };
    const Case cases[] = {
        {"time-out, then the finish", {TimeOut, Finish}, false, true},
        {"water, then the finish", {Water, Finish}, false, true},
        {"the finish, then water", {Finish, Water}, true, false},
        {"the finish, then the time-out", {Finish, TimeOut}, true, false},
        {"pause, then the finish", {Pause, Finish}, true, false},
        {"pause, then the time-out", {Pause, TimeOut}, false, true},
        {"the finish, then pause", {Finish, Pause}, true, false},
        {"a continue, then the finish", {Water, Continue, Finish}, true, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        Restart();
        // Level 1 is the newest level here, so a recorded win moves this counter to 2 and shows
        // the next button; a finish that does not count leaves it at 1.
        Prefs::SetInt("LevelCompleted", 1);
        Prefs::SetInt("FinishLevelCompleted", 0);
        StartRun(1, 1);
        GameObject* finish = tracks[0].finish;
        finish->GetComponent<BoxCollider>()->SetEnabled(true);  // the finish line is live
        for (Step step : k.steps) {
            switch (step) {
                case Pause: h->PlayUiButtons("Pause"); break;
                case TimeOut: h->OnLvlFail(); break;
                case Water: c->OnVolumeEntered(*tracks[0].water); break;
                case Finish: c->OnVolumeEntered(*finish); break;
                case Continue:
                    // Real time, because the outcome slows the game clock: the failure panel has
                    // to be open before its buttons are used.
                    RunReal(2.2);
                    h->PlayUiButtons("OnVideoAd_FailPanel");
                    // The fake ad does not mark itself as watched, so the test does, and the frame
                    // after it lets the scene notice before the engine button resumes the run.
                    services.watched = true;
                    engine->Frame();
                    h->PlayUiButtons("EngineBtn");
                    break;
            }
            // A single frame between steps, so the second outcome arrives while the first one's
            // sequence is still running.
            engine->Frame();
        }
        RunReal(4.5);  // every sequence started has opened its panel
        EXPECT_EQ(h->LevelComplete->activeSelf(), k.won);
        EXPECT_EQ(h->LevelFailed->activeSelf(), k.failed);
        EXPECT_FALSE(h->PausePanel->activeSelf());
        EXPECT_EQ(Prefs::GetInt("FinishLevelCompleted"), k.won ? 1 : 0);
        EXPECT_EQ(Prefs::GetInt("LevelCompleted"), k.won ? 2 : 1);
        EXPECT_EQ(h->NextButton->activeSelf(), k.won);
        EXPECT_EQ(h->TotalLevelCoins, k.won ? 1000 : 0);
        // A win switches the line off, while a failed run leaves it live. That is why the continue
        // case can still cross it and collect the full 1000.
        EXPECT_EQ(finish->GetComponent<BoxCollider>()->enabled(), !k.won);
    }
}

// A plain object without one of the known tags must leave coins, failure state and time scale as
// the run start set them.
TEST_F(TriggerWorld, OtherVolumesDoNothing) {
    StartRun(1, 1);
    GameObject* other = engine->activeScene().CreateObject("Bush");
    c->OnVolumeEntered(*other);
    EXPECT_EQ(PickupTruckplayerController::TotalCollectCoins, 0);
    EXPECT_FALSE(h->IsLevelFAil);
    EXPECT_DOUBLE_EQ(Time::timeScale(), 1.0);
}

}  // namespace
