/*
 * Drives a whole truck through the engine in simulated time and checks how it rests, accelerates,
 * brakes, steers, climbs and sounds, along with its player controls and chase camera. Many tests
 * build a Drive, write to the controller's VehicleInput, run frames, and then read the controller,
 * the wheels or the body. Throttle, steer and brake stay as written until a test changes them, so
 * a later phase starts with whatever the earlier one left. PlayerVehicles is shared by the whole
 * process and has to be reset between trucks, or one test would see another's active vehicle.
 */
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "engine/vehicle/player_vehicles.h"
#include "engine/vehicle/vehicle_camera.h"
#include "tests/engine/vehicle/test_truck.h"

using namespace rb;
using namespace rb::testing;

namespace {

// The clock ticks 50 times a second, so a frame is 0.02 s and frame counts below convert directly:
// RunFrames(100) is two seconds of driving.
EngineConfig OneStepPerFrame() {
    EngineConfig c;
    c.clock = std::make_unique<SimulatedClock>(50.0);  // one physics step per frame
    return c;
}

// The common fixture: flat ground and one truck already at rest. Members are built in the order
// declared, so the engine must stay ahead of the scene reference taken from it.
struct Drive {
    Engine engine{OneStepPerFrame()};
    Scene& scene = engine.activeScene();
    Truck truck;
    explicit Drive(glm::vec3 start = {0, 0.1f, -100}) {
        PlayerVehicles::Reset();
        // 64 cells of 4 m make a square of 256 m, from -128 to 128 on both axes with its surface
        // at y = 0. A truck starting at z = -100 and facing +Z has about 228 m before the edge.
        MakeFlatTerrain(scene, {-128, 0, -128}, 64, 4.0f);
        truck = MakeTruck(scene, start);
        engine.RunFrames(100);  // settle on the springs
    }
    // The destructor body runs before the members go, so the registry is reset while the engine
    // and the truck still exist.
    ~Drive() { PlayerVehicles::Reset(); }
    glm::vec3 pos() const { return truck.root->transform().position(); }
    VehicleInput& input() { return truck.controller->input; }
    bool AllGrounded() const {
        for (WheelCollider* w : truck.wheels)
            if (!w->isGrounded()) return false;
        return true;
    }
    // Drives until the speed reaches `v` (m/s) or `maxSteps` pass.
    void SpeedUpTo(float v, int maxSteps = 1000) {
        // Ends on the first frame at or above the target, so the speed may overshoot slightly. If
        // the steps run out first (1000 are 20 s) it returns without a sign, and the truck is
        // coasting either way because the throttle is closed again.
        input().throttle = 1.0f;
        for (int i = 0; i < maxSteps && truck.controller->speed() < v; ++i) engine.Frame();
        input().throttle = 0.0f;
    }
};

// Keeps a name for each entry instead of a bare count, so a second entry into the same volume
// shows up as a repeated element.
struct TriggerCount : Behaviour {
    std::vector<std::string> entered;
    void OnTriggerEnter(Collider& other) override { entered.push_back(other.gameObject().name()); }
};

TEST(Vehicle, SettlesOnItsSuspensionAtAPlausibleHeight) {
    Drive d;
    ASSERT_TRUE(d.AllGrounded());
    // 1500 is TruckSpec's default mass and must follow it; the weight comes to 14715 N, which the
    // four wheel forces have to add up to within one per cent.
    const float weight = 1500.0f * 9.81f;
    float load = 0.0f;
    for (WheelCollider* w : d.truck.wheels) {
        WheelHit hit;
        ASSERT_TRUE(w->GetGroundHit(hit));
        load += hit.force;
        // Each spring carries a quarter of the weight: 3679 N over 35000 N/m compresses it 0.105 m.
        EXPECT_NEAR(w->suspensionDistance - w->suspensionLength(), weight / 4 / w->spring, 0.01f);
        glm::vec3 p;
        glm::quat q;
        w->GetWorldPose(p, q);
        EXPECT_NEAR(p.y, w->radius, 0.01f);  // the wheel stands on the ground
        EXPECT_EQ(hit.collider->gameObject().name(), "Terrain");
    }
    EXPECT_NEAR(load, weight, 0.01f * weight);
    EXPECT_LT(std::abs(d.truck.body->velocity().y), 1e-3f);
    EXPECT_LT(glm::length(d.truck.body->velocity()), 1e-3f);
    // The chassis rides clear of the ground.
    RaycastHit under;
    // Looks upwards from just above the origin to find the underside of the chassis. The box is
    // centred 1.0 m up and 0.8 m tall, so its bottom is 0.6 m above the origin, which itself rests
    // near y = 0.
    ASSERT_TRUE(d.truck.root->scene().System<PhysicsWorld>().Raycast(d.pos() + glm::vec3(0, 0.05f, 0), {0, 1, 0}, under));
    EXPECT_GT(under.point.y, 0.5f);
}

TEST(Vehicle, WheelRadiusAndAnchorChangesTakeEffectAtOnce) {
    Drive d;
    const float before = d.pos().y;
    // The load is unchanged, so the springs settle at the same length and the body rises by just
    // the difference in radius, 0.5 - 0.4 = 0.1 m.
    for (WheelCollider* w : d.truck.wheels) w->radius = 0.5f;
    d.engine.RunFrames(100);
    EXPECT_NEAR(d.pos().y - before, 0.1f, 0.01f);

    WheelCollider* fr = d.truck.wheels[1];
    glm::vec3 p0, p1;
    glm::quat q;
    fr->GetWorldPose(p0, q);
    Transform& t = fr->transform();
    t.SetLocalPosition(t.localPosition() + glm::vec3(0.2f, 0, 0));
    // No frame has run since the anchor moved, so this pose has to follow the transform at once
    // and not wait for the next physics step. The ground hit below does need a step.
    fr->GetWorldPose(p1, q);
    EXPECT_NEAR(p1.x - p0.x, 0.2f, 1e-4f);
    d.engine.RunFrames(1);
    WheelHit hit;
    ASSERT_TRUE(fr->GetGroundHit(hit));
    EXPECT_NEAR(hit.point.x - p0.x, 0.2f, 0.01f);  // the ray now starts from the moved anchor
}

TEST(Vehicle, AcceleratesUnderThrottleThroughTheGears) {
    Drive d;
    d.input().throttle = 1.0f;
    std::vector<float> speeds;
    // One sample per second: speeds[1] is taken after 2 s and speeds[5] after 6 s. Each must beat
    // the last, so a gear change may not cost speed over a whole second.
    for (int s = 0; s < 6; ++s) {
        d.engine.RunFrames(50);
        speeds.push_back(d.truck.controller->speed());
        EXPECT_GE(d.truck.controller->engineRpm(), d.truck.controller->idleRpm);
        EXPECT_LE(d.truck.controller->engineRpm(), d.truck.controller->maxRpm);
        EXPECT_TRUE(d.AllGrounded());
    }
    EXPECT_GT(speeds[1], 5.0f);
    EXPECT_GT(speeds[5], 20.0f);
    for (size_t i = 1; i < speeds.size(); ++i) EXPECT_GT(speeds[i], speeds[i - 1]);
    EXPECT_GE(d.truck.controller->gear(), 3);
    EXPECT_NEAR(d.pos().x, 0.0f, 0.05f);  // straight on
    EXPECT_NEAR(Heading(d.truck.root->transform()), 0.0f, 0.5f);
    // The wheels roll with the road.
    const float v = d.truck.controller->speed();
    // Rolling without slip, a wheel turns once per circumference. At 20 m/s a 0.4 m wheel covers
    // 2.51 m per turn, which gives about 477 rpm; two per cent is left for slip.
    for (WheelCollider* w : d.truck.wheels) EXPECT_NEAR(w->rpm(), v / (glm::two_pi<float>() * w->radius) * 60.0f, 0.02f * w->rpm());
}

TEST(Vehicle, BrakesToAStopAndStays) {
    Drive d;
    d.SpeedUpTo(20.0f);
    const float from = d.pos().z;
    d.input().brake = 1.0f;
    int steps = 0;
    // The cap of 500 steps ends the loop if the truck never stops, and the check on steps then
    // fails. The limit of 175 steps is 3.5 s against an ideal stop of about 2 s.
    while (steps < 500 && d.truck.controller->speed() > 0.01f) {
        d.engine.Frame();
        ++steps;
    }
    // Tyres grip about one g: 20 m/s stops in roughly two seconds over some twenty metres.
    EXPECT_LT(steps, 175);
    EXPECT_GT(d.pos().z - from, 15.0f);
    EXPECT_LT(d.pos().z - from, 40.0f);
    const glm::vec3 stopped = d.pos();
    // The brake is still fully on. Two more seconds show up slow creep that the speed threshold of
    // 0.01 m/s would let through.
    d.engine.RunFrames(100);
    EXPECT_LT(glm::length(d.pos() - stopped), 0.01f);
    EXPECT_TRUE(d.AllGrounded());
}

TEST(Vehicle, SteersRightAndLeft) {
    struct Case {
        const char* name;
        float steer;
        float sign;
    } cases[] = {{"right", 1.0f, 1.0f}, {"left", -1.0f, -1.0f}};
    // Each case gets a fresh Drive, so the second turn does not start from the first one's
    // heading. Multiplying by sign lets both directions share the same lower bounds.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Drive d;
        d.input().throttle = 0.5f;
        d.input().steer = c.steer;
        bool grounded = true;
        for (int i = 0; i < 150; ++i) {
            d.engine.Frame();
            grounded = grounded && d.AllGrounded();
        }
        EXPECT_TRUE(grounded);  // no wheel lifts in the turn
        // Heading is positive towards +X and wraps at 180 degrees, so a much longer run could come
        // round and flip the sign. The 150 frames are 3 s of turning.
        EXPECT_GT(Heading(d.truck.root->transform()) * c.sign, 45.0f);
        EXPECT_GT(d.pos().x * c.sign, 2.0f);
        EXPECT_GT(d.truck.controller->speed(), 3.0f);
        // The angle was set during the frame and the speed is read after it, so the limit computed
        // here can differ slightly from the one applied; hence the tolerance of a degree.
        EXPECT_NEAR(d.truck.wheels[0]->steerAngle, c.steer * d.truck.controller->SteerLimit(d.truck.controller->speed()), 1.0f);
        EXPECT_EQ(d.truck.wheels[2]->steerAngle, 0.0f);  // rear wheels do not steer
    }
}

TEST(Vehicle, SteeringLimitNarrowsWithSpeed) {
    Drive d;
    const VehicleController& c = *d.truck.controller;
    // The four values fit a straight line from 35 degrees at rest to 10 at 30 m/s, flat beyond
    // that: at 15 m/s it is 35 - 25 * 15 / 30 = 22.5. The sign of the speed does not matter, so
    // reversing at 30 narrows it just as much.
    EXPECT_FLOAT_EQ(c.SteerLimit(0.0f), 35.0f);
    EXPECT_FLOAT_EQ(c.SteerLimit(15.0f), 22.5f);
    EXPECT_FLOAT_EQ(c.SteerLimit(-30.0f), 10.0f);
    EXPECT_FLOAT_EQ(c.SteerLimit(60.0f), 10.0f);
    // The wheels turn at the steering speed, not at once.
    d.input().steer = 1.0f;
    d.engine.RunFrames(5);
    EXPECT_NEAR(d.truck.wheels[0]->steerAngle, 15.0f, 1e-3f);  // 150 °/s for 0.1 s
}

TEST(Vehicle, BackwardsBrakesFirstThenReverses) {
    Drive d;
    d.SpeedUpTo(10.0f);
    // Negative throttle means brake while the truck rolls forwards and reverse once it has
    // stopped. After 10 frames (0.2 s) it must be slowing without any backwards motor torque on a
    // wheel; the next 200 leave time for both the stop and the run in reverse.
    d.input().throttle = -1.0f;
    d.engine.RunFrames(10);
    EXPECT_GT(d.truck.controller->gear(), 0);  // still braking in a forward gear
    EXPECT_LT(d.truck.controller->speed(), 9.0f);
    for (WheelCollider* w : d.truck.wheels) EXPECT_GE(w->motorTorque, 0.0f);
    d.engine.RunFrames(200);
    EXPECT_EQ(d.truck.controller->gear(), -1);
    EXPECT_LT(d.truck.controller->speed(), -5.0f);
    // Reverse speed is limited by the controller; the extra 0.5 m/s allows for a small overshoot.
    EXPECT_GT(d.truck.controller->speed(), -d.truck.controller->maxReverseSpeed - 0.5f);
}

TEST(Vehicle, EngineOffGivesNoDriveAndHoldsTheTruck) {
    Drive d;
    d.truck.controller->StopEngine();
    d.input().throttle = 1.0f;
    const glm::vec3 start = d.pos();
    d.engine.RunFrames(100);
    EXPECT_LT(glm::length(d.pos() - start), 0.01f);
    EXPECT_EQ(d.truck.controller->engineRpm(), 0.0f);
    EXPECT_FALSE(d.truck.controller->engineAudioState().running);
    // The throttle is still open from above, so the truck pulls away as soon as the engine is
    // back. The flag is a request and not a state: the controller clears it, otherwise the engine
    // would toggle again on the next frame.
    d.input().toggleEngine = true;  // the package's engine control
    d.engine.RunFrames(1);
    EXPECT_TRUE(d.truck.controller->engineOn());
    EXPECT_FALSE(d.input().toggleEngine);  // taken once
    d.engine.RunFrames(100);
    EXPECT_GT(d.truck.controller->speed(), 3.0f);
}

TEST(Vehicle, TheActivePlayerVehicleReadsThePlayerControls) {
    Drive d;
    VehicleController& c = *d.truck.controller;
    EXPECT_EQ(PlayerVehicles::ActiveVehicle(), &c);
    // MakeTruck switches this off so that a test's own input is used. Switched on, the controller
    // takes its input from the shared PlayerControls instead.
    c.readPlayerControls = true;
    c.StopEngine();
    PlayerControls& pc = PlayerControls::Instance();
    pc.PressEngineButton();  // E, or the on-screen button
    // The predicate answers for a key by its name, so this stands for W held down and nothing
    // else. It and the engine press are both set before the first frame, and one read must pick up
    // both.
    pc.keyboard = PlayerControls::KeyboardFrom([](std::string_view k) { return k == "W"; });
    d.engine.RunFrames(100);
    EXPECT_TRUE(c.engineOn());
    EXPECT_EQ(pc.pendingEnginePresses(), 0);
    EXPECT_GT(c.speed(), 3.0f);
    // Deactivated, it is no longer the player's vehicle.
    d.truck.root->SetActive(false);
    EXPECT_EQ(PlayerVehicles::ActiveVehicle(), nullptr);
    d.truck.root->SetActive(true);
    EXPECT_EQ(PlayerVehicles::ActiveVehicle(), &c);
}

TEST(Vehicle, ClimbsAFifteenDegreeRampAndHoldsOnIt) {
    Drive d({0, 0.1f, 0});
    // The slope covers 30 * cos(15°) = 28.98 m of ground, so it starts at z = 6, reaches the top
    // at about z = 35 and stays flat to about z = 75.
    MakeRamp(d.scene, {0, 0, 6}, 15.0f, 8.0f, 30.0f, 40.0f);  // rises 7.76 m
    d.input().throttle = 0.5f;
    for (int i = 0; i < 500 && d.pos().y < 3.5f; ++i) d.engine.Frame();
    ASSERT_GE(d.pos().y, 3.5f);
    // Stop half-way up and hold on the brake.
    d.input().throttle = 0.0f;
    d.input().brake = 1.0f;
    // The first 100 frames bring the truck to rest and let the springs settle; only the second 100
    // are measured for creep.
    d.engine.RunFrames(100);
    const glm::vec3 held = d.pos();
    d.engine.RunFrames(100);
    EXPECT_LT(glm::length(d.pos() - held), 0.01f);
    for (WheelCollider* w : d.truck.wheels) {
        WheelHit hit;
        ASSERT_TRUE(w->GetGroundHit(hit));
        // The flat terrain continues underneath the ramp, so the name shows that the wheels stand
        // on the ramp mesh.
        EXPECT_EQ(hit.collider->gameObject().name(), "Ramp");
    }
    // A hill start in first gear takes it to the top.
    d.input().brake = 0.0f;
    d.input().throttle = 1.0f;
    // z = 40 lies some 5 m past the edge of the slope, so the truck is up on the flat top when its
    // height is checked. The cap of 400 frames is 8 s.
    for (int i = 0; i < 400 && d.pos().z < 40.0f; ++i) d.engine.Frame();
    EXPECT_GT(d.pos().y, 7.5f);
    EXPECT_GT(d.truck.controller->speed(), 5.0f);
}

TEST(Vehicle, TriggerVolumesNeitherCarryTheWheelsNorStallTheTruck) {
    Drive d;
    GameObject* zone = d.scene.CreateObject("Checkpoint");
    // The box covers z from -64 to -56 and y from 0 to 3, right across the truck's path from z =
    // -100.
    zone->transform().SetPosition({0, 1.5f, -60});
    auto* box = zone->AddComponent<BoxCollider>();
    box->SetSize({12, 3, 8});  // wheels and chassis pass right through it
    box->SetTrigger(true);
    auto* seen = d.truck.root->AddComponent<TriggerCount>();
    d.SpeedUpTo(10.0f);
    d.input().throttle = 0.3f;
    float slowest = d.truck.controller->speed();
    bool grounded = true, onTerrain = true;
    // Runs until the origin is 6 m beyond the volume. The chassis reaches 2.3 m behind the origin,
    // so the whole truck is out by then.
    while (d.pos().z < -50.0f) {
        d.engine.Frame();
        slowest = std::min(slowest, d.truck.controller->speed());
        grounded = grounded && d.AllGrounded();
        for (WheelCollider* w : d.truck.wheels) {
            WheelHit hit;
            // The order matters: GetGroundHit must succeed before hit.collider is read, and once
            // onTerrain is false the rest is skipped and it stays false.
            onTerrain = onTerrain && w->GetGroundHit(hit) && hit.collider->gameObject().name() == "Terrain";
        }
    }
    EXPECT_TRUE(grounded);
    EXPECT_TRUE(onTerrain);
    EXPECT_GT(slowest, 9.5f);
    // Chassis and cab both pass through the volume, yet equality with a list of one name allows
    // the truck just a single entry.
    EXPECT_EQ(seen->entered, std::vector<std::string>{"Checkpoint"});
    // A ray limited to "Ground" sees the terrain under the zone, not the truck or the zone.
    RaycastHit hit;
    // Triggers are explicitly let into this query, so only the layer mask can keep the zone out of
    // the result.
    ASSERT_TRUE(PhysicsWorld::Of(d.scene).Raycast({0, 10, -60}, {0, -1, 0}, hit, 20.0f, LayerMask::GetMask({"Ground"}),
                                                  QueryTriggers::Collide));
    EXPECT_EQ(hit.collider->gameObject().name(), "Terrain");
}

// A tyre stands on what its suspension can push against: a wall its ray meets edge-on is no ground
// (taken as one, the bump stop and the grip threw a truck that brushed a hurdle's side into the air).
TEST(Vehicle, AWallMetAlongTheSuspensionIsNoGround) {
    struct Case {
        float tiltDegrees;  // the wheel's axis leans this far from the wall's face
        bool grounded;
    } cases[] = {{8.0f, false}, {30.0f, true}};
    // Along the ray the face is 0.15 / sin(8°) = 1.08 m away in the first case and 0.15 / sin(30°)
    // = 0.30 m in the second. Both are within the 1.5 m of suspension, so the angle decides and
    // not the reach.
    for (const Case& c : cases) {
        Engine engine(OneStepPerFrame());
        Scene& scene = engine.activeScene();
        GameObject* wall = scene.CreateObject("Wall");
        wall->transform().SetPosition({-1.0f, 0.0f, 0.0f});
        wall->AddComponent<BoxCollider>()->SetSize({2.0f, 6.0f, 4.0f});  // its face at x = 0, facing +X
        GameObject* root = scene.CreateObject("Rig");
        root->transform().SetPosition({0.15f, 2.0f, 0.0f});
        // Rolled so the ray (down the axis) heads towards -X into the face.
        root->transform().SetRotation(glm::angleAxis(glm::radians(-c.tiltDegrees), glm::vec3(0, 0, 1)));
        auto* body = root->AddComponent<Rigidbody>();
        // Without gravity the rig stays in place for the one frame that casts the ray.
        body->SetUseGravity(false);
        GameObject* w = scene.CreateObject("Wheel", &root->transform());
        auto* wheel = w->AddComponent<WheelCollider>();
        wheel->radius = 0.4f;
        wheel->suspensionDistance = 1.5f;
        engine.Frame();
        EXPECT_EQ(wheel->isGrounded(), c.grounded) << c.tiltDegrees << " degrees";
    }
}

// The same inputs give the same run, bit for bit; the golden values pin the run down across builds.
struct Final {
    // Holds nothing but floats, which lets two runs be compared as raw bytes. That is stricter
    // than ==: 0.0 and -0.0 count as different.
    glm::vec3 position, velocity;
    glm::quat rotation;
};

// Builds its own engine, scene and truck on each call, so nothing carries over from one run to the
// next. The scripted inputs cover hard acceleration, steering both ways, braking with a spell of
// handbrake, and reversing, over bumpy ground with a ramp, because a difference in any of these
// ought to show in the final state.
Final ScriptedDrive() {
    Engine engine(OneStepPerFrame());
    Scene& scene = engine.activeScene();
    auto field = std::make_shared<HeightField>(HeightField::Flat(65, 65, glm::vec2(4.0f)));
    // 64 cells need 65 height samples per side, hence the inclusive bounds. The bumps reach at
    // most 0.4 m up or down, and the terrain sits at y = -0.5, so the ground stays below y = -0.1.
    for (int z = 0; z <= 64; ++z)
        for (int x = 0; x <= 64; ++x) field->At(x, z) = 0.4f * std::sin(0.7f * x) * std::cos(0.45f * z);
    GameObject* ground = scene.CreateObject("Terrain");
    ground->transform().SetPosition({-128, -0.5f, -128});
    ground->AddComponent<TerrainCollider>()->SetHeightField(field);
    MakeRamp(scene, {0, -0.3f, 30}, 12.0f, 10.0f, 15.0f, 10.0f);
    Truck t = MakeTruck(scene, {0, 0.5f, 0});
    VehicleInput& in = t.controller->input;
    for (int step = 0; step < 600; ++step) {
        // In 600 steps (12 s): full throttle up to step 350, brake at 0.7 up to 450, then negative
        // throttle. Steering starts at 150 and changes sides at 300; the handbrake comes on for
        // steps 400 to 419, within the braking. Changing any of these numbers changes the golden
        // values too.
        in.throttle = step < 350 ? 1.0f : step < 450 ? 0.0f : -1.0f;
        in.steer = step < 150 ? 0.0f : step < 300 ? 0.6f : -0.4f;
        in.brake = step >= 350 && step < 450 ? 0.7f : 0.0f;
        in.handbrake = step >= 400 && step < 420;
        engine.Frame();
    }
    // The values are copied out before the engine and its objects are destroyed on return.
    return {t.root->transform().position(), t.body->velocity(), t.root->transform().rotation()};
}

uint32_t Bits(float f) { return std::bit_cast<uint32_t>(f); }

TEST(Vehicle, TheSameInputsGiveTheSameRunBitForBit) {
    // Two checks with different reach: memcmp compares two runs of this build and includes
    // velocity, while the golden values compare position and rotation with a recorded run.
    const Final a = ScriptedDrive(), b = ScriptedDrive();
    EXPECT_EQ(std::memcmp(&a, &b, sizeof(Final)), 0);
    const uint32_t got[] = {Bits(a.position.x), Bits(a.position.y), Bits(a.position.z), Bits(a.rotation.w),
                            Bits(a.rotation.x), Bits(a.rotation.y), Bits(a.rotation.z)};
    // Recorded on x86-64 with Debian's Bullet 3.24; a deliberate change to the physics updates it.
    const uint32_t golden[] = {0x427071fb, 0xbf302762, 0x4299ba47, 0x3f7f8c92, 0xbca1db16, 0x3d62e4bb, 0xbbffaacf};
    // std::hex comes after the index, so the component prints in decimal and its bits in the same
    // form as the golden list.
    for (size_t i = 0; i < std::size(got); ++i) EXPECT_EQ(got[i], golden[i]) << "component " << i << " is 0x" << std::hex << got[i];
}

TEST(Vehicle, ACopiedTruckDrivesOnItsOwnWheels) {
    Drive d;
    GameObject* copy = d.scene.Instantiate(*d.truck.root, {20, 0.3f, -100}, glm::quat(1, 0, 0, 0));
    auto* c = copy->GetComponent<VehicleController>();
    ASSERT_NE(c, nullptr);
    c->readPlayerControls = false;
    c->input.throttle = 1.0f;
    d.engine.RunFrames(100);
    ASSERT_EQ(c->wheels.size(), 4u);
    // The copy's wheel entries must point to the copied wheel objects. If they still pointed to
    // the source truck, this controller would be driving the other truck's wheels.
    for (const VehicleWheel& w : c->wheels) EXPECT_TRUE(w.collider->gameObject().transform().IsChildOf(copy->transform()));
    EXPECT_GT(c->speed(), 5.0f);
    EXPECT_LT(glm::length(d.truck.body->velocity()), 0.01f);  // the original stays parked
    EXPECT_EQ(PlayerVehicles::ActiveVehicle(), c);             // the newest player vehicle is the active one
}

TEST(Vehicle, ATruckKeptAcrossSceneLoadsGoesOnInTheSurvivorsWorld) {
    PlayerVehicles::Reset();
    Engine engine(OneStepPerFrame());
    Truck truck;
    engine.RegisterScene(0, "A", [&](Scene& s) {
        MakeFlatTerrain(s, {-64, 0, -64}, 32, 4.0f);
        // The truck is assigned to the outer variable because the scene builder runs later, from
        // StartScene. Its pointers are used after the load too, which works because the root is
        // kept.
        truck = MakeTruck(s, {0, 0.1f, 0});
    });
    engine.RegisterScene(1, "B", [](Scene&) {});
    engine.StartScene(0);
    engine.RunFrames(50);
    engine.KeepAcrossLoads(*engine.activeScene().Find("Terrain"));
    engine.KeepAcrossLoads(*truck.root);
    engine.LoadScene(1);
    engine.RunFrames(1);  // the load happens at the end of this frame; the first world goes with scene A
    ASSERT_EQ(engine.activeScene().name(), "B");
    PhysicsWorld* survivors = engine.persistentScene().FindSystem<PhysicsWorld>();
    ASSERT_NE(survivors, nullptr);
    // The terrain has no Rigidbody, so the truck's is the only body. The wheels are not counted
    // among the colliders.
    EXPECT_EQ(survivors->bodyCount(), 1);
    EXPECT_EQ(survivors->colliderCount(), 3);  // terrain, chassis, cab
    truck.controller->input.throttle = 1.0f;
    engine.RunFrames(100);
    for (WheelCollider* w : truck.wheels) EXPECT_TRUE(w->isGrounded());
    EXPECT_GT(truck.controller->speed(), 5.0f);
    EXPECT_NEAR(truck.root->transform().position().y, 0.0f, 0.05f);
    PlayerVehicles::Reset();
}

TEST(Vehicle, EngineSoundFollowsTheRevsAndTheRegistry) {
    Drive d;
    VehicleController& c = *d.truck.controller;
    EngineAudioState heard;
    int calls = 0;
    // The callback must run once per frame with the current state; calls would show a skipped or
    // doubled call.
    c.engineAudio = [&](const EngineAudioState& s) {
        heard = s;
        ++calls;
    };
    d.engine.RunFrames(1);
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(heard.running);
    EXPECT_FLOAT_EQ(heard.pitch, 0.75f);   // idle: the minimum pitch
    EXPECT_FLOAT_EQ(heard.volume, 0.85f);  // and the idle volume
    d.input().throttle = 1.0f;
    d.engine.RunFrames(60);
    EXPECT_GT(heard.pitch, 0.9f);
    EXPECT_LE(heard.pitch, 1.75f);
    // Changing the sound through the registry reaches the active vehicle's controller. The engine
    // is still running with the throttle open, so the zeros below come from the silent sound and
    // not from the revs.
    PlayerVehicles::SetEngineSound(EngineSound::Silent());
    EXPECT_EQ(c.engineSound, EngineSound::Silent());
    d.engine.RunFrames(1);
    EXPECT_EQ(heard.volume, 0.0f);
    EXPECT_EQ(heard.pitch, 0.0f);
    PlayerVehicles::SetEngineSound(EngineSound::Driving());
    EXPECT_EQ(c.engineSound, EngineSound::Driving());
}

TEST(PlayerControls, MapKeysPadsAndEveryOnScreenMode) {
    PlayerControls pc;
    pc.keyboard = PlayerControls::KeyboardFrom([](std::string_view k) { return k == "Up" || k == "A" || k == "Space"; });
    VehicleInput in = pc.Read(MobileControlMode::TouchButtons);
    EXPECT_EQ(in.throttle, 1.0f);
    EXPECT_EQ(in.steer, -1.0f);
    EXPECT_EQ(in.brake, 1.0f);
    pc.keyboard = {};
    // The left trigger at 0.75 becomes a throttle of -0.75, the same signed scale that the keys
    // use. Names are lower case here, unlike the SDL names in the bridge test.
    pc.gamepad = PlayerControls::GamepadFrom([](std::string_view a) { return a == "leftx" ? 0.5f : a == "triggerleft" ? 0.75f : 0.0f; },
                                             [](std::string_view b) { return b == "a"; });
    in = pc.Read(MobileControlMode::TouchButtons);
    EXPECT_FLOAT_EQ(in.steer, 0.5f);
    EXPECT_FLOAT_EQ(in.throttle, -0.75f);
    EXPECT_TRUE(in.handbrake);
    // Keyboard and pad are both cleared now, so the cases below see on-screen input alone.
    pc.gamepad = {};

    struct Case {
        MobileControlMode mode;
        OnScreenDriving screen;
        float steer, throttle;
    } cases[] = {
        {MobileControlMode::TouchButtons, {.throttle = true, .right = true}, 1.0f, 1.0f},
        {MobileControlMode::TouchButtons, {.reverse = true, .left = true, .tilt = 0.9f}, -1.0f, -1.0f},
        {MobileControlMode::Tilt, {.throttle = true, .right = true, .tilt = -0.4f}, -0.4f, 1.0f},
        {MobileControlMode::SteeringWheel, {.wheelAngle = 67.5f}, 0.5f, 0.0f},
        {MobileControlMode::Joystick, {.joystick = {0.3f, -0.6f}}, 0.3f, -0.6f},
    };
    // Each mode reads its own steering source: touch buttons ignore a tilt of 0.9, and tilt mode
    // ignores the pressed right button and gives -0.4. A wheel angle of 67.5 gives 0.5, and the
    // joystick's x and y go straight to steer and throttle.
    for (const Case& c : cases) {
        pc.onScreen = c.screen;
        in = pc.Read(c.mode);
        EXPECT_FLOAT_EQ(in.steer, c.steer) << static_cast<int>(c.mode);
        EXPECT_FLOAT_EQ(in.throttle, c.throttle) << static_cast<int>(c.mode);
    }
    // Engine presses toggle by parity and are taken by the read.
    pc.PressEngineButton();
    pc.PressEngineButton();
    // Two presses cancel out, so nothing toggles, and this read also empties the count. The next
    // single press is therefore odd, and the read after it finds none left.
    EXPECT_FALSE(pc.Read(MobileControlMode::TouchButtons).toggleEngine);
    pc.PressEngineButton();
    EXPECT_TRUE(pc.Read(MobileControlMode::TouchButtons).toggleEngine);
    EXPECT_FALSE(pc.Read(MobileControlMode::TouchButtons).toggleEngine);
}

TEST(PlayerVehicles, MobileControlModeIsProcessWideAndChecked) {
    PlayerVehicles::Reset();
    EXPECT_EQ(PlayerVehicles::mobileControlModeIndex(), 0);
    PlayerVehicles::SetMobileControlModeIndex(2);
    EXPECT_EQ(PlayerVehicles::mobileControlMode(), MobileControlMode::SteeringWheel);
    // An index out of range must leave the earlier choice of 2 in place, neither clamping it nor
    // falling back to 0.
    PlayerVehicles::SetMobileControlModeIndex(7);  // not a mode: ignored
    EXPECT_EQ(PlayerVehicles::mobileControlModeIndex(), 2);
    PlayerVehicles::Reset();
    EXPECT_EQ(PlayerVehicles::mobileControlModeIndex(), 0);
    // With no camera registered the distance reads as zero.
    EXPECT_EQ(PlayerVehicles::cameraDistance(), 0.0f);
    PlayerVehicles::SetEngineSound(EngineSound::Silent());  // no vehicle: nothing happens
}

TEST(VehicleCamera, OrbitsTheActiveVehicleAtTheThirdPersonDistance) {
    Drive d;
    GameObject* camObj = d.scene.CreateObject("ChaseCam");
    auto* cam = camObj->AddComponent<VehicleCamera>();
    EXPECT_EQ(PlayerVehicles::ActiveCamera(), cam);
    EXPECT_FLOAT_EQ(PlayerVehicles::cameraDistance(), 6.0f);
    d.engine.RunFrames(2);
    // The camera orbits a point above the truck's origin, not the origin itself. The truck is
    // parked, so the same pivot still serves after the later frame.
    const glm::vec3 pivot = d.pos() + glm::vec3(0, cam->height, 0);
    const glm::vec3 at = camObj->transform().position();
    EXPECT_NEAR(glm::length(at - pivot), 6.0f, 1e-3f);
    EXPECT_LT(at.z, pivot.z);  // behind a truck that faces +Z
    EXPECT_GT(at.y, pivot.y);  // and above it
    // Two unit vectors with a dot product of 1 point the same way, so the camera looks straight at
    // the pivot.
    EXPECT_NEAR(glm::dot(camObj->transform().forward(), glm::normalize(pivot - at)), 1.0f, 1e-4f);

    PlayerVehicles::SetCameraDistance(9.0f);  // the zoom slider
    cam->Orbit(90.0f, 0.0f);
    d.engine.RunFrames(1);
    const glm::vec3 side = camObj->transform().position();
    EXPECT_NEAR(glm::length(side - pivot), 9.0f, 1e-3f);
    // The camera swings from -Z to -X. Of the 9 m, more than 8 must lie along x, which leaves room
    // for a pitch of up to about 27 degrees.
    EXPECT_LT(side.x, pivot.x - 8.0f);  // swung round to the truck's left
    camObj->SetActive(false);
    EXPECT_EQ(PlayerVehicles::ActiveCamera(), nullptr);
}

}  // namespace

// The wheel remembers which body it belongs to; a body added, moved or removed above it must show.
TEST(Vehicle, AWheelBelongsToTheBodyAboveItWhateverChanges) {
    // Each step changes the hierarchy or its bodies and asks the same wheel again, so an answer
    // remembered from an earlier step fails the next check. The wheel sits two levels below a and
    // finds the nearest body above it.
    Engine engine{OneStepPerFrame()};
    Scene& s = engine.activeScene();
    GameObject* a = s.CreateObject("a");
    auto* bodyA = a->AddComponent<Rigidbody>();
    GameObject* b = s.CreateObject("b");
    GameObject* axle = s.CreateObject("axle", &a->transform());
    GameObject* w = s.CreateObject("w", &axle->transform());
    auto* wheel = w->AddComponent<WheelCollider>();
    EXPECT_EQ(wheel->attachedRigidbody(), bodyA);
    auto* bodyAxle = axle->AddComponent<Rigidbody>();  // a nearer one
    EXPECT_EQ(wheel->attachedRigidbody(), bodyAxle);
    engine.Destroy(bodyAxle);
    // A frame runs so that the destruction has taken effect before the wheel is asked; it must
    // then fall back to the body further up.
    engine.RunFrames(1);
    EXPECT_EQ(wheel->attachedRigidbody(), bodyA);
    // Moves the wheel along with its axle. There is no body on b yet, so the answer is null until
    // one is added there.
    axle->transform().SetParent(&b->transform());
    EXPECT_EQ(wheel->attachedRigidbody(), nullptr);
    auto* bodyB = b->AddComponent<Rigidbody>();
    EXPECT_EQ(wheel->attachedRigidbody(), bodyB);
}
