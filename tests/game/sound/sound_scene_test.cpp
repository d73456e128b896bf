// The sounds of a level as the built play scene makes them: the engine's hook, the tyres and the
// air, water, landings, hurdles, the music, and what a wheel rolls on.
#include <gtest/gtest.h>

#include <functional>

#include "engine/audio/audio_source.h"
#include "engine/audio/engine_synth.h"
#include "engine/audio/music_synth.h"
#include "engine/audio/world_synths.h"
#include "engine/physics/collider.h"
#include "engine/physics/rigidbody.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/primitives.h"
#include "engine/vehicle/player_vehicles.h"
#include "engine/vehicle/vehicle_controller.h"
#include "game/menu/sound_manager.h"
#include "game/play/autopilot.h"
#include "game/play/mud_patch.h"
#include "game/play/sound/truck_sounds.h"
#include "game/scenes/game_music.h"
#include "game/scenes/play_scene.h"
#include "game/scenes/play_sounds.h"
#include "play_test_support.h"

using namespace rb;
using namespace rb::game;
using rb::game::testing::PlayWorld;

namespace {

// Opens a built play scene and keeps unowned pointers into it. Open has to run before a test uses
// them, and they hold as long as that scene's objects live.
struct LevelSounds : PlayWorld {
    PickUpTruckPlayHandler* h = nullptr;
    GameObject* truck = nullptr;
    VehicleController* vehicle = nullptr;

    void Open(int mode = 1, int level = 1) {
        h = OpenPlayScene(mode, level);
        // On failure the message carries the scene's own data error, and the return comes before
        // the null handler is used.
        ASSERT_NE(h, nullptr) << PlayDataErrorOf(engine->activeScene());
        truck = h->ChosenTruck();
        ASSERT_NE(truck, nullptr);
        vehicle = truck->GetComponent<VehicleController>();
    }
    // Gives null both for a missing object and for one without an audio source, so one null check
    // in the test covers both.
    AudioSource* Source(const std::string& name) {
        GameObject* g = engine->Find(name);
        return g ? g->GetComponent<AudioSource>() : nullptr;
    }
    // Tests the condition before running a frame, so one that already holds costs no time. The
    // deadline is read from the engine's clock, and the last frame may end slightly past it.
    bool RunUntil(const std::function<bool()>& done, double realSeconds) {
        const double end = engine->clock().Now() + realSeconds;
        while (!done()) {
            if (engine->clock().Now() > end) return false;
            engine->Frame();
        }
        return true;
    }
    void Teleport(const glm::vec3& at) {
        auto* body = truck->GetComponent<Rigidbody>();
        truck->transform().SetPosition(at);
        // Without clearing both velocities the truck would carry its old motion to the new place,
        // and a landing or splash could come from that instead of from the move.
        body->SetVelocity(glm::vec3(0.0f));
        body->SetAngularVelocity(glm::vec3(0.0f));
    }
};

TEST_F(LevelSounds, TheEngineFollowsTheControllerThroughItsHook) {
    Open();
    AudioSource* e = Source("EngineSound0");
    ASSERT_NE(e, nullptr);
    ASSERT_NE(e->synth, nullptr);
    EXPECT_EQ(e->params[EngineSynth::kRunning], 0.0f);  // the truck stands with its engine off
    vehicle->StartEngine();
    RunReal(1.0);
    EXPECT_EQ(e->params[EngineSynth::kRunning], 1.0f);
    // The synth is given the controller's own engine speed, so the two must agree after the same
    // frame.
    EXPECT_FLOAT_EQ(e->params[EngineSynth::kRpm], vehicle->engineRpm());
    EXPECT_FLOAT_EQ(e->params[EngineSynth::kLevel], EngineSound::Driving().maxVolume);
    // The pop-up sequence's silent values silence it, running or not.
    PlayerVehicles::SetEngineSound(EngineSound::Silent());
    // A frame is needed to pass the new values on to the synth. Silence is reached through the
    // level alone; the running flag keeps telling the engine's true state.
    engine->Frame();
    EXPECT_EQ(e->params[EngineSynth::kLevel], 0.0f);
    EXPECT_EQ(e->params[EngineSynth::kRunning], 1.0f);
    // Each truck carries its own voice.
    auto* mine = dynamic_cast<EngineSynth*>(e->synth.get());
    auto* other = dynamic_cast<EngineSynth*>(Source("EngineSound4")->synth.get());
    ASSERT_NE(mine, nullptr);
    ASSERT_NE(other, nullptr);
    // Packs two traits into one number so that a difference in either is enough: 8 cylinders with
    // a redline of 6000 would give 86000. The two parts do not mix while the redline stays below
    // 10000.
    EXPECT_NE(mine->voice().cylinders * 10000 + static_cast<int>(mine->voice().redlineRpm),
              other->voice().cylinders * 10000 + static_cast<int>(other->voice().redlineRpm));
}

TEST_F(LevelSounds, TyresAndAirFollowTheTruckAndFallQuietWhenTheGameStops) {
    Open();
    // The autopilot drives the truck, because the speed checks below need real movement after the
    // 6 s.
    engine->activeScene().CreateObject("Autopilot")->AddComponent<Autopilot>();
    RunReal(6.0);
    AudioSource* tyres = Source("TyreSound0");
    AudioSource* wind = Source("WindSound0");
    ASSERT_NE(tyres, nullptr);
    ASSERT_NE(wind, nullptr);
    EXPECT_TRUE(tyres->isPlaying());
    EXPECT_GT(tyres->params[TyreSynth::kSpeed], 3.0f);
    // The tyre sound takes the size of the speed and not its direction, hence the absolute value.
    EXPECT_NEAR(tyres->params[TyreSynth::kSpeed], std::abs(vehicle->speed()), 0.5f);
    EXPECT_GT(tyres->params[TyreSynth::kGrip], 0.5f);
    EXPECT_EQ(tyres->params[TyreSynth::kSurface], static_cast<float>(GroundSurface::Grass));  // the terrain
    EXPECT_GT(wind->params[WindSynth::kSpeed], 3.0f);
    // A frozen game (the outcome's pop-ups) rolls nothing.
    Time::SetTimeScale(0.00001);
    engine->Frame();
    // Both speeds have to drop within the single frame after the freeze, not fade out over
    // several.
    EXPECT_LT(tyres->params[TyreSynth::kSpeed], 0.01f);
    EXPECT_LT(wind->params[WindSynth::kSpeed], 0.01f);
    // The scale is set through a static call and not on this engine, so it is put back before the
    // next test.
    Time::SetTimeScale(1.0);
}

TEST_F(LevelSounds, IntoWaterWithASplashAndBubbles) {
    Open();
    AudioSource* splash = Source("SplashSound0");
    AudioSource* bubbles = Source("BubbleSound0");
    ASSERT_NE(splash, nullptr);
    ASSERT_NE(bubbles, nullptr);
    // Half a second on dry ground shows both sounds at rest, so the splash later can be put down
    // to the water.
    RunReal(0.5);
    EXPECT_FALSE(splash->isPlaying());
    EXPECT_FALSE(bubbles->isPlaying());
    GameObject* water = nullptr;
    // Skips water that is inactive or has no collider, since the truck could not enter it. The
    // loop runs on after a match, so the last fitting one is used.
    for (GameObject* g : engine->FindObjectsWithTag("Water"))
        if (g->activeInHierarchy() && g->GetComponent<Collider>()) water = g;
    ASSERT_NE(water, nullptr);
    Teleport(water->transform().position());
    ASSERT_TRUE(RunUntil([&] { return splash->isPlaying(); }, 0.5)) << "the splash follows the entry at once";
    EXPECT_TRUE(bubbles->isPlaying());
    EXPECT_GT(bubbles->params[BubbleSynth::kAmount], 0.5f);
    // The bubbling dies down on real time, though the failure freezes the game, and then rests.
    RunReal(12.0);
    EXPECT_FALSE(bubbles->isPlaying());
    // Exactly zero and not merely small: the fade has an end, and the source stops there.
    EXPECT_EQ(bubbles->params[BubbleSynth::kAmount], 0.0f);
}

TEST_F(LevelSounds, AHardLandingThumpsAndStandingStillDoesNot) {
    Open();
    AudioSource* thump = Source("ThumpSound0");
    ASSERT_NE(thump, nullptr);
    RunReal(2.0);
    EXPECT_FALSE(thump->isPlaying()) << "settling on the springs at the start is not a landing";
    // Lifts the truck 3 units with no speed of its own, so the thump comes from the fall alone.
    Teleport(truck->transform().position() + glm::vec3(0, 3, 0));
    ASSERT_TRUE(RunUntil([&] { return thump->isPlaying(); }, 2.0));
    // The volume grows with the impact. This drop must give more than 30 percent of the full
    // thump, and the mix value is the ceiling however hard the landing.
    EXPECT_GT(thump->volume, 0.3f * SoundMix::kThump);
    EXPECT_LE(thump->volume, SoundMix::kThump);
}

TEST_F(LevelSounds, AHurdleKnocksWhenItLands) {
    Open(2, 1);
    GameObject* crate = engine->Find("Hurdle_crate");
    ASSERT_NE(crate, nullptr);
    // Works on a copy, which is placed first and activated last, so it starts its fall from the
    // new position and not from the template's.
    GameObject* dropped = engine->activeScene().Instantiate(*crate);
    // Six units up leaves time to hear that falling is silent, and six to the side drops it beside
    // the truck instead of on it.
    dropped->transform().SetPosition(truck->transform().position() + glm::vec3(6, 6, 0));
    dropped->SetActive(true);
    auto* knock = dropped->GetComponent<AudioSource>();
    ASSERT_NE(knock, nullptr);
    EXPECT_EQ(knock->spatialBlend, 1.0f);  // heard from where it falls
    RunReal(0.3);
    EXPECT_FALSE(knock->isPlaying()) << "falling is silent";
    EXPECT_TRUE(RunUntil([&] { return knock->isPlaying(); }, 3.0));
}

TEST_F(LevelSounds, TheMusicFollowsTheSceneAndStepsBackForTheEndCues) {
    Open();
    // Kept as a plain pointer so that the test can tell after the scene change whether this is
    // still the same player.
    SoundManager* music = SoundManager::SoundManagerInstance.get();
    ASSERT_NE(music, nullptr);
    auto* src = music->GetComponent<AudioSource>();
    EXPECT_EQ(src->bus, AudioBus::Music);
    EXPECT_EQ(src->params[MusicSynth::kSong], static_cast<float>(kLevelSong));
    EXPECT_TRUE(src->isPlaying());
    // Both end cues carry the flag that lowers the music while they sound.
    EXPECT_TRUE(h->CompleteSound->GetComponent<AudioSource>()->ducksMusic);
    EXPECT_TRUE(h->FailSound->GetComponent<AudioSource>()->ducksMusic);
    EXPECT_NE(engine->Find("SceneCam")->GetComponent<AudioReceiver>(), nullptr);
    // The land's wind sounds from the start; the coin waits for a coin.
    EXPECT_TRUE(Source("BgSound")->isPlaying());
    EXPECT_NE(Source("BgSound")->synth, nullptr);
    EXPECT_FALSE(Source("CoinsPick_Sound")->isPlaying());
    // To the menu: the same player plays on, with the menu's song.
    engine->RegisterScene(1, "MainScene", [](Scene& s) { BuildMusicPlayer(s, kMenuSong); });
    // The menu's builder makes a music player of its own. That newcomer has to give way, leaving
    // one player that has taken over the menu's song. The source pointer taken earlier stays
    // usable only because the first player survives.
    engine->LoadScene(1);
    RunReal(0.5);
    EXPECT_EQ(SoundManager::SoundManagerInstance.get(), music);
    EXPECT_EQ(engine->FindObjectsOfType<SoundManager>(true).size(), 1u);
    EXPECT_EQ(src->params[MusicSynth::kSong], static_cast<float>(kMenuSong));
}

// ---- what a wheel rolls on

TEST(TruckSurfaces, AContactIsKnownByWhatItTouches) {
    Engine engine;
    Scene& s = engine.activeScene();
    // Every object made here gets the same box collider, so the expected surfaces can differ only
    // through name, parent and contact point.
    auto solid = [&](const std::string& name, GameObject* parent = nullptr) {
        GameObject* g = s.CreateObject(name, parent ? &parent->transform() : nullptr);
        return g->AddComponent<BoxCollider>();
    };
    GameObject* level = s.CreateObject("SplineRoadLevel1");
    Collider* road = solid("Road", level);
    Collider* bank = solid("RoadBank2", level);
    Collider* terrain = solid("Terrain");
    Collider* ramp = solid("Ramp3", level);
    Collider* lot = solid("ParkingLot");
    Collider* prop = solid("Prop4", level);
    GameObject* mud = s.CreateObject("Mud1");
    mud->transform().SetPosition(glm::vec3(100, 0, 0));
    // The patch is centred at x 100 and 10 wide, so it covers at least x 95 to 105 and z -5 to 5.
    // The contact at (102, 0, 3) lies inside; the one at the origin does not.
    mud->AddComponent<MudPatch>()->size = glm::vec3(10, 2, 10);
    GameObject* deck = CreateMeshObject(s, "BridgeDeck1", Primitives::Box(glm::vec3(10, 1, 40)), Material::Create("Standard"));
    // Centred at z 200, the deck reaches at least from z 180 to 220 and x -5 to 5. The contact at
    // (2, 0.3, 210) is on it, so the same road collider counts as bridge there and as road at the
    // origin.
    deck->transform().SetPosition(glm::vec3(0, 0, 200));
    // Gathered once after all objects exist, then shared by the cases; a patch or deck created
    // later would not be in it.
    const TruckSounds::Ground ground = TruckSounds::FindGround();
    struct Case {
        const char* what;
        Collider* touching;
        glm::vec3 at;
        GroundSurface want;
    };
    const Case cases[] = {
        {"the road", road, {0, 0, 0}, GroundSurface::Road},
        {"the road where a bridge's deck lies", road, {2, 0.3f, 210}, GroundSurface::Bridge},
        {"the verge beside the road", bank, {0, 0, 0}, GroundSurface::Dirt},
        {"the terrain", terrain, {0, 0, 0}, GroundSurface::Grass},
        {"the terrain under a mud patch", terrain, {102, 0, 3}, GroundSurface::Mud},
        {"a ramp's planks", ramp, {0, 0, 0}, GroundSurface::Bridge},
        {"the parking lot", lot, {0, 0, 0}, GroundSurface::Road},
        {"anything else", prop, {0, 0, 0}, GroundSurface::Dirt},
    };
    for (const Case& c : cases) {
        WheelHit hit;
        // Only the collider and the point are filled in; the rest of the hit keeps its defaults,
        // as the surface is chosen from these two and the gathered ground.
        hit.collider = c.touching;
        hit.point = c.at;
        EXPECT_EQ(TruckSounds::SurfaceOf(hit, ground), c.want) << c.what;
    }
}

}  // namespace
