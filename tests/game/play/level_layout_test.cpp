// The level behaviours: checkpoint manager and guide arrow, hurdle droppers, falling points, sea
// levels, the coin mover, and the two small stand-alone controls.
#include <gtest/gtest.h>

#include <set>

#include "engine/input/input.h"
#include "engine/physics/collider.h"
#include "engine/physics/rigidbody.h"
#include "engine/vehicle/player_vehicles.h"
#include "game/play/auto_move_and_rotate.h"
#include "game/play/control_selection.h"
#include "game/play/instantiate_ring_hurdles.h"
#include "game/play/level_is_on_terrain_or_sea.h"
#include "game/play/level_manager.h"
#include "game/play/pick_up_truck_play_handler.h"
#include "game/play/player_controller1.h"
#include "game/play/ring_level_conditions.h"
#include "play_test_support.h"

using namespace rb;
using namespace rb::game;
using rb::game::testing::PlayWorld;

namespace {

// The builder has run by the time Open returns, so a test may use the pointers it filled in
// straight away. The builders capture the test's locals by reference, so the scene must not be
// built again once those locals are gone.
struct Layout : PlayWorld {
    Scene* scene = nullptr;
    void Open(const std::function<void(Scene&)>& build) {
        engine->RegisterScene(2, "PlayScene", [this, build](Scene& s) {
            scene = &s;
            build(s);
        });
        engine->StartScene(2);
    }
};

TEST_F(Layout, CheckpointsShowOneAtATimeAndTheArrowPointsAtTheNext) {
    levelManager* lm = nullptr;
    std::vector<GameObject*> cps;
    GameObject* arrow = nullptr;
    // With car 1 stored, the second entry of DirectionalArrows is the one expected to turn, so the
    // test watches Arrow1.
    Prefs::SetInt(kCarKey, 1);
    Open([&](Scene& s) {
        auto* h = s.CreateObject("Controller")->AddComponent<PickUpTruckPlayHandler>();
        arrow = s.CreateObject("Arrow1");
        // The arrow sits 2 above the checkpoints' height, which is why the expected directions
        // carry a -2 in y.
        arrow->transform().SetPosition(glm::vec3(0, 2, 0));
        h->DirectionalArrows = {s.CreateObject("Arrow0"), arrow};
        lm = s.CreateObject("Level")->AddComponent<levelManager>();
        const glm::vec3 at[4] = {{0, 0, 30}, {30, 0, 30}, {30, 0, 0}, {-10, 0, 0}};
        for (int i = 0; i < 4; ++i) {
            GameObject* cp = s.CreateObject("CheckPoint" + std::to_string(i + 1));
            cp->transform().SetPosition(at[i]);
            // Just the first checkpoint starts active; the counter has to switch on each later
            // one.
            cp->SetActive(i == 0);
            lm->LevelsCheckPoint.emplace_back(cp);
            cps.push_back(cp);
        }
    });
    engine->Frame();
    auto heading = [&] { return arrow->transform().forward(); };
    // Both vectors have unit length, so a dot product of 1 means they point the same way.
    EXPECT_NEAR(glm::dot(heading(), glm::normalize(glm::vec3(0, -2, 30))), 1.0f, 1e-4f);
    // The Ref turns false when its object is destroyed, while the raw pointer in cps would dangle.
    // After the next frame the first checkpoint may be examined only through this Ref.
    Ref<GameObject> first(cps[0]);
    // No truck drives through here: the test hides the checkpoint and advances the counter by
    // hand.
    cps[0]->SetActive(false);
    lm->CheckPointCounter();
    engine->Frame();
    EXPECT_FALSE(first);  // removed for the rest of the run
    EXPECT_TRUE(cps[1]->activeSelf());
    EXPECT_FALSE(cps[2]->activeSelf());
    EXPECT_NEAR(glm::dot(heading(), glm::normalize(glm::vec3(30, -2, 30))), 1.0f, 1e-3f);
    // One call has been made already, so three more bring Counter to 4, the number of checkpoints.
    for (int i = 1; i < 4; ++i) lm->CheckPointCounter();
    EXPECT_EQ(lm->Counter, 4);
    const glm::vec3 last = heading();
    lm->CheckPointCounter();  // nothing left: no index past the end
    engine->Frame();
    EXPECT_EQ(lm->Counter, 4);
    EXPECT_EQ(lm->CurrentCheckPoint(), nullptr);
    EXPECT_NEAR(glm::distance(heading(), last), 0.0f, 1e-5f);  // keeps its last direction
}

// Lets a dropper run for ten minutes of game time, then reads the spread of the drops from the
// clones left in the scene.
TEST_F(Layout, HurdlesFallEveryThreeToTenSecondsWithinTheirSquare) {
    InstantiateRingHurdles* drop = nullptr;
    std::vector<GameObject*> templates;
    Open([&](Scene& s) {
        GameObject* holder = s.CreateObject("Templates");
        for (const char* n : {"Crate", "Barrel"}) {
            GameObject* t = s.CreateObject(n, &holder->transform());
            t->AddComponent<BoxCollider>();
            templates.push_back(t);
        }
        // The templates keep their own active flag and are hidden only through their holder. A
        // clone without a parent is therefore active in the hierarchy, which the loop below
        // checks.
        holder->SetActive(false);
        GameObject* d = s.CreateObject("Dropper");
        // The position is away from the origin, so the offsets below are taken as x - 100 and z +
        // 50. A drop placed around the world's origin instead would show up at once.
        d->transform().SetPosition(glm::vec3(100, 20, -50));
        drop = d->AddComponent<InstantiateRingHurdles>();
        drop->FallingHurdles = {templates[0], templates[1]};
    });
    engine->Frame();
    RunGame(2.9);
    EXPECT_EQ(drop->dropped(), 0);  // the first one falls after the first wait, not at once
    RunGame(600.0);
    // 600 s at 3 to 10 s a drop.
    EXPECT_GE(drop->dropped(), 60);
    // The 2.9 s run earlier count as well: 602.9 / 3 is 200.97, so 200 is still the ceiling, and
    // 602.9 / 10 leaves 60 as the floor with a little slack.
    EXPECT_LE(drop->dropped(), 200);
    std::set<int> dxs, dzs;
    std::set<std::string> kinds;
    for (const auto& o : scene->objects()) {
        // Templates have the holder as parent and lack the (Clone) suffix, so they and the other
        // scene objects are passed over.
        if (o->transform().parent() || (o->name() != "Crate(Clone)" && o->name() != "Barrel(Clone)")) continue;
        const glm::vec3 p = o->transform().position();
        dxs.insert(static_cast<int>(std::lround(p.x - 100)));
        dzs.insert(static_cast<int>(std::lround(p.z + 50)));
        // These templates have a collider but no Rigidbody, so the clones stay at the dropper's
        // height instead of falling.
        EXPECT_FLOAT_EQ(p.y, 20.0f);
        EXPECT_TRUE(o->activeInHierarchy());
        kinds.insert(o->name());
    }
    // Whole offsets from -5 to 4 give ten values per axis. With at least 60 drops, both ends of
    // the range are expected to turn up.
    EXPECT_EQ(*dxs.begin(), -5);
    EXPECT_EQ(*dxs.rbegin(), 4);  // +5 never occurs
    EXPECT_EQ(*dzs.begin(), -5);
    EXPECT_EQ(*dzs.rbegin(), 4);
    EXPECT_EQ(kinds.size(), 2u);
}

// Compares two droppers, one above the ground and one beyond its edge, while the truck is moved by
// hand to stand far off, pass close and leave again.
TEST_F(Layout, HurdlesLyingFarBehindTheTruckOrFallenOffTheWorldLeaveIt) {
    InstantiateRingHurdles* onGround = nullptr;
    InstantiateRingHurdles* overEdge = nullptr;
    GameObject* truck = nullptr;
    Open([&](Scene& s) {
        // Centred on the origin, the ground reaches 30 to each side. The second dropper at z = 200
        // has nothing beneath it, so its crates fall without end.
        s.CreateObject("Ground")->AddComponent<BoxCollider>()->SetSize(glm::vec3(60, 1, 60));
        GameObject* holder = s.CreateObject("Templates");
        GameObject* crate = s.CreateObject("Crate", &holder->transform());
        crate->AddComponent<BoxCollider>();
        // Here the crates need a Rigidbody, since the test depends on them falling and coming to
        // rest.
        crate->AddComponent<Rigidbody>()->SetMass(60.0f);
        holder->SetActive(false);
        GameObject* d = s.CreateObject("Dropper");
        d->transform().SetPosition(glm::vec3(0, 8, 0));
        onGround = d->AddComponent<InstantiateRingHurdles>();
        onGround->FallingHurdles = {crate};
        GameObject* e = s.CreateObject("DropperOverTheEdge");
        e->transform().SetPosition(glm::vec3(0, 8, 200));
        overEdge = e->AddComponent<InstantiateRingHurdles>();
        overEdge->FallingHurdles = {crate};
        truck = s.CreateObject("Truck");
        truck->transform().SetPosition(glm::vec3(0, 0, -400));
        truck->AddComponent<VehicleController>();
    });
    engine->Frame();
    // Everything below rests on the distance to the active vehicle, so the test stops here if the
    // truck is not it.
    ASSERT_EQ(PlayerVehicles::ActiveVehicle(), truck->GetComponent<VehicleController>());
    // Far ahead of a truck that has not come by yet, everything that fell stays.
    RunGame(90.0);
    // At no more than 10 s between drops, 90 s give at least 9.
    EXPECT_GE(onGround->dropped(), 9);
    EXPECT_EQ(onGround->lying(), onGround->dropped());
    // Crates that fell past the edge of the world go whether the truck came by or not.
    EXPECT_GE(overEdge->dropped(), 9);
    // Crates still on their way down may be counted, so the limit is a small number and not zero.
    EXPECT_LE(overEdge->lying(), 3);
    // The truck drives by and on: the crates at rest far behind it go at the next drops; the
    // ones that just fell stay until they lie still.
    truck->transform().SetPosition(glm::vec3(0, 0, -30));
    // The truck stands 30 from the dropper for two seconds, long enough to count as having come
    // by. Without this stop, moving it back to -400 would be the same case as before and the
    // crates would stay.
    RunGame(2.0);
    truck->transform().SetPosition(glm::vec3(0, 0, -400));
    const int before = onGround->dropped();
    // Old crates are cleared when a new one drops, so the wait must contain drops: 30 s hold at
    // least two, even at the longest interval.
    RunGame(30.0);
    EXPECT_GT(onGround->dropped(), before);
    EXPECT_LE(onGround->lying(), 2);
    // The newest crate has to survive the clearing, so the count must not reach zero.
    EXPECT_GE(onGround->lying(), 1);
}

TEST_F(Layout, FallingPointsStayOnlyWhereTheLevelFalls) {
    for (const bool falling : {true, false}) {
        // Each value of IsFalling gets a fresh engine, so the second pass doesn't meet objects or
        // scene state from the first.
        Restart();
        Ref<GameObject> point;
        Ref<GameObject> child;
        Open([&](Scene& s) {
            GameObject* level = s.CreateObject("Level");
            GameObject* p = s.CreateObject("FallingPoint", &level->transform());
            child = s.CreateObject("Rocks", &p->transform());
            // The point starts hidden. A falling level must switch it on, and any other level must
            // remove it together with its child.
            p->SetActive(false);
            point = p;
            auto* rule = level->AddComponent<RingLevelConditions>();
            rule->FallingPoint = p;
            rule->IsFalling = falling;
        });
        engine->Frame();
        engine->Frame();
        EXPECT_EQ(static_cast<bool>(point), falling);
        EXPECT_EQ(static_cast<bool>(child), falling);
        // In the other case the Ref is empty and must not be followed.
        if (falling) {
            EXPECT_TRUE(point->activeSelf());
        }
    }
}

TEST_F(Layout, ASeaLevelLosesItsTerrainWhenItIsActivated) {
    GameObject* level = nullptr;
    Ref<GameObject> terrain;
    Open([&](Scene& s) {
        level = s.CreateObject("Level");
        GameObject* t = s.CreateObject("Terrain", &level->transform());
        t->AddComponent<BoxCollider>();
        terrain = t;
        auto* rule = level->AddComponent<LevelIsOnTerrainOrSea>();
        rule->terrain = t;
        rule->IsOnTerrain = false;
        // The level is hidden while still being built, so the rule has not acted by the end of the
        // first frame and the terrain is still there.
        level->SetActive(false);
    });
    engine->Frame();
    EXPECT_TRUE(terrain);
    level->SetActive(true);
    EXPECT_FALSE(terrain->activeSelf());  // at once, before the level's own start
    // Activation only hid the terrain; the object itself is gone after this frame.
    engine->Frame();
    EXPECT_FALSE(terrain);
}

TEST_F(Layout, CoinMoverTurnsInTheMovementsSpaceAndCanIgnoreTheTimeScale) {
    AutoMoveAndRotate* m = nullptr;
    Open([&](Scene& s) {
        GameObject* coin = s.CreateObject("Coin");
        coin->transform().SetEulerAngles(glm::vec3(0, 90, 0));
        m = coin->AddComponent<AutoMoveAndRotate>();
        // The movement is given in the coin's own space, and the rotation is expected to follow
        // that choice, whatever space it names itself.
        m->moveUnitsPerSecond = {glm::vec3(0, 0, 2), Space::Self};
        m->rotateDegreesPerSecond = {glm::vec3(0, 30, 0), Space::World};  // its own space is not used
    });
    engine->Frame();
    const glm::vec3 start = m->transform().position();
    RunGame(1.0);
    // Moving along its own +Z, which faces world +X.
    EXPECT_NEAR(m->transform().position().x - start.x, 2.0f, 0.1f);
    Time::SetTimeScale(0.0);
    m->ignoreTimescale = true;
    const glm::vec3 before = m->transform().position();
    // Game time stands still at scale 0, so the run has to be measured in real time. The coin
    // should cover nearly 2 units again, well above the 1.5 asked for.
    RunReal(1.0);
    EXPECT_GT(glm::distance(m->transform().position(), before), 1.5f);
    // The mover is destroyed along with its coin, so m can't be used to ask whether the coin still
    // exists.
    Ref<GameObject> obj(&m->gameObject());
    // The scale goes back to 1 because the removal below is timed in game seconds.
    Time::SetTimeScale(1.0);
    m->Destroy_Object();
    // Destroy_Object acts after a delay: the coin is still there at 0.95 s and gone by 1.05 s,
    // which puts the removal at about one second.
    RunGame(0.95);
    EXPECT_TRUE(obj);
    RunGame(0.1);
    EXPECT_FALSE(obj);
}

// The first press shows neither extra control, the second the steering, the third the arrows, and
// later presses leave it at that. Tilt stays on throughout.
TEST_F(Layout, ControlSelectionStopsChangingAfterItsThirdPress) {
    ControlSelection* cs = nullptr;
    Open([&](Scene& s) {
        cs = s.CreateObject("ControlSelection")->AddComponent<ControlSelection>();
        cs->Tilt = s.CreateObject("Tilt");
        cs->Steering = s.CreateObject("Steering");
        cs->Arrow = s.CreateObject("Arrow");
    });
    struct Press {
        bool steering, arrow;
    };
    for (const Press p : {Press{false, false}, Press{true, false}, Press{false, true}, Press{false, true}, Press{false, true}}) {
        cs->OnControlChange();
        EXPECT_EQ(cs->Steering->activeSelf(), p.steering) << cs->WhichControl;
        EXPECT_EQ(cs->Arrow->activeSelf(), p.arrow) << cs->WhichControl;
        EXPECT_TRUE(cs->Tilt->activeSelf());
    }
    // The counter goes on rising after the display has settled, so its value is the number of
    // presses and not an index into the three controls.
    EXPECT_EQ(cs->WhichControl, 5);
}

TEST_F(Layout, PlayerController1RollsByTorqueFromTheAxes) {
    Rigidbody* body = nullptr;
    Open([&](Scene& s) {
        GameObject* ball = s.CreateObject("Ball");
        ball->AddComponent<SphereCollider>();
        body = ball->AddComponent<Rigidbody>();
        // Without gravity or any contact, the torque is the only thing that can spin the ball.
        body->SetUseGravity(false);
        ball->AddComponent<PlayerController1>()->Speed = 50.0f;
    });
    engine->System<InputSystem>().SetKey("D", true);
    RunGame(1.0);
    // Holding D must spin the ball about the x axis. No key for the other axis is down, so z has
    // to stay at zero.
    EXPECT_GT(body->angularVelocity().x, 0.1f);
    EXPECT_NEAR(body->angularVelocity().z, 0.0f, 1e-4f);
}

}  // namespace
