/*
 * Builds a small truck on flat ground and checks how its suspension rig is built, rebuilt from
 * sliders or tuning values, and animated from the wheels. TruckWorld is the shared fixture: it
 * starts a scene whose builder makes the ground, the truck, the wheel colliders, the rig and three
 * sliders, then hands out pointers to them. Cases change a rig field, a slider or a wheel, then
 * either call a rebuild directly or run frames, and compare the parts with their stored rest
 * positions. The animation cases depend on one physics step per frame, so a number of frames is
 * also a number of steps. ScriptedUi stands in for a drawn panel, so the tuning panel can be
 * driven by label.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/core/engine.h"
#include "engine/physics/collider.h"
#include "engine/physics/rigidbody.h"
#include "engine/ui/controls.h"
#include "engine/vehicle/wheel_collider.h"
#include "game/play/truck/suspension_offroad_car.h"
#include "game/play/truck/suspension_rig_builder.h"
#include "../picture_stand_in.h"

using namespace rb;
using namespace rb::game;

namespace {

// Distance between left and right wheels; the fixture puts them at x = -0.85 and x = 0.85.
constexpr float kTrack = 1.7f;
// Positions in the truck's frame, before any axle offset of the rig definition is added. Front is
// +z, so the rear axles are negative.
constexpr float kFrontZ = 1.45f, kRearZ = -1.35f, kRearRearZ = -2.5f, kAnchorY = -0.35f;

// A truck on flat ground with its rig built, in a scene of the given name. The slider flags are
// process-wide, so every case starts and ends with them released.
// Signed difference of two angles in degrees, -180..180.
float DeltaDegrees(float a, float b) {
    // fmod keeps the sign of its first argument and lands strictly between -360 and 360, so one
    // correction by a full turn is enough. For a = 359 and b = 1 it gives 358, which becomes -2.
    float d = std::fmod(a - b, 360.0f);
    if (d > 180.0f) d -= 360.0f;
    if (d < -180.0f) d += 360.0f;
    return d;
}

EngineConfig FiftyFps() {
    EngineConfig c;
    c.clock = std::make_unique<SimulatedClock>(50.0);  // exactly one physics step per frame
    return c;
}

// The pointers below refer to objects in the engine's scene, so they are usable only while this
// fixture lives. Build has filled them by the time the constructor returns, and cases use them
// without running a frame first.
struct TruckWorld {
    Engine engine{FiftyFps()};
    GameObject* truck = nullptr;
    Rigidbody* body = nullptr;
    // Order matters throughout: front left, front right, rear left, rear right, then the second
    // rear pair. Even indices are on the left, and the rig's Wheels use the same indices.
    std::vector<WheelCollider*> wheels;
    SuspensionOffroadCar* rig = nullptr;
    Slider* wheelWidth = nullptr;
    Slider* suspensionWidth = nullptr;
    Slider* wheelRadius = nullptr;
    // Names of the parts the builder passed to its callback, in the order it reported them.
    std::vector<std::string> looks;

    explicit TruckWorld(int wheelCount = 4, const char* sceneName = "PlayScene", SuspensionRigDef def = {}) {
        // A case that stopped early could leave a slider flag set, so the flags are cleared before
        // the scene exists as well as in the destructor.
        ReleaseSliders();
        rb::game::testing::DrawPictures(engine);
        // The engine keeps this builder, so the wheel count and the definition are captured by
        // value instead of referring to constructor parameters. The fixture itself is reached
        // through this, which means it must not be moved or copied while the engine can still
        // build the scene.
        engine.RegisterScene(2, sceneName, [&, wheelCount, def](Scene& s) { Build(s, wheelCount, def); });
        engine.StartScene(2);
    }
    ~TruckWorld() { ReleaseSliders(); }

    // Works through a throwaway rig attached to no object: the flags are shared by the whole
    // process, so releasing them on one instance releases them for the truck's rig too.
    void ReleaseSliders() {
        SuspensionOffroadCar probe;
        probe.OnPointerUpWheelWidth();
        probe.OnPointerUpWheelRadius();
        probe.OnPointerUpSuspensionWidth();
    }

    void Build(Scene& s, int wheelCount, const SuspensionRigDef& def) {
        GameObject* ground = s.CreateObject("Ground");
        // The box is 1 high and centred at -0.5, which puts its top face at y = 0.
        ground->transform().SetPosition(glm::vec3(0, -0.5f, 0));
        ground->AddComponent<BoxCollider>()->SetSize(glm::vec3(400, 1, 400));

        truck = s.CreateObject("Truck");
        // The wheel anchors start at 0.9 - 0.35 = 0.55 above the ground. With a radius of 0.4 that
        // leaves 0.15 to the ground, so the suspension has to move before the truck is at rest.
        truck->transform().SetPosition(glm::vec3(0, 0.9f, 0));
        truck->AddComponent<BoxCollider>()->SetSize(glm::vec3(2.0f, 0.7f, 4.6f));
        body = truck->AddComponent<Rigidbody>();
        body->SetMass(1500.0f);
        const float zs[] = {kFrontZ, kFrontZ, kRearZ, kRearZ, kRearRearZ, kRearRearZ};
        for (int i = 0; i < wheelCount; ++i) {
            const float side = i % 2 == 0 ? -1.0f : 1.0f;
            // Front wheels shift forward and rear wheels backward. The third axle adds its own
            // offset to the rear one, so it keeps its distance when the rear axle moves. With
            // RearAxlesOffset = 0.05 the rear wheels sit at -1.35 - 0.05 = -1.40.
            const float dz = i < 2 ? def.FrontAxleOffset : i < 4 ? -def.RearAxlesOffset
                                                                 : -(def.RearAxlesOffset + def.RearRearAxlesOffset);
            GameObject* w = s.CreateObject("WheelCollider" + std::to_string(i), &truck->transform());
            // The x position is taken as already containing the definition's SuspensionWidth,
            // whereas the axle offsets are added here. The builder has to subtract both to find
            // the rest position.
            w->transform().SetLocalPosition(glm::vec3(side * kTrack / 2, kAnchorY, zs[i] + dz));
            auto* wc = w->AddComponent<WheelCollider>();
            // The definition holds a scale, not a length: 1 means a collider radius of 0.4, and
            // 1.25 means 0.5.
            wc->radius = def.WheelsRadius * 0.4f;
            wc->spring = 40000.0f;
            wc->damper = 4000.0f;
            wheels.push_back(wc);
        }
        rig = BuildSuspensionRig(*truck, wheels, def, [this](GameObject& part, const RigPartInfo&) {
            looks.push_back(part.name());
        });
        GameObject* panel = s.CreateObject("SuspensionPanel");
        wheelWidth = s.CreateObject("WheelWidthSlider", &panel->transform())->AddComponent<Slider>();
        suspensionWidth = s.CreateObject("SuspensionWidthSlider", &panel->transform())->AddComponent<Slider>();
        wheelRadius = s.CreateObject("WheelRadiusSlider", &panel->transform())->AddComponent<Slider>();
        // Values used by the cases have to lie inside these ranges, 1 to 1.5 here and 0.05 to 0.3
        // for the suspension width.
        for (Slider* sl : {wheelWidth, wheelRadius}) {
            sl->SetMinValue(1.0f);
            sl->SetMaxValue(1.5f);
        }
        suspensionWidth->SetMinValue(0.05f);
        suspensionWidth->SetMaxValue(0.3f);
        // The builder returns null for a wheel count it does not support, and then there is
        // nothing to bind.
        if (rig) BindSuspensionSliders(*rig, wheelWidth, suspensionWidth, wheelRadius);
    }

    // Uses the truck's transform at the moment of the call. To compare with what the rig saw in a
    // step, convert before running that step, because the step moves the truck.
    glm::vec3 InTruck(const glm::vec3& world) const { return truck->transform().InverseTransformPoint(world); }
    Transform& Part(const Ref<GameObject>& p) const { return p.get()->transform(); }
    // At 50 frames a second every frame runs exactly one physics step.
    void Steps(int n) { engine.RunFrames(n); }
};

// ---- Building -----------------------------------------------------------------------------------

TEST(SuspensionRig, BuildsEveryRequiredPartAndOnlyTheWheelsItHas) {
    for (int count : {4, 6}) {
        TruckWorld w(count);
        ASSERT_NE(w.rig, nullptr);
        ASSERT_EQ(w.rig->Wheels.size(), static_cast<size_t>(count));
        const OtherOffroadElements& o = w.rig->otherElements;
        // The list holds pointers to the rig's own references, so the loop tests the fields
        // themselves.
        for (const Ref<GameObject>* p :
             {&o.FrontCardan1, &o.FrontCardan2, &o.FrontCardan3, &o.FrontCardan4, &o.RearCardan1, &o.RearCardan2,
              &o.RearCardan3, &o.RearCardan4, &o.SteeringWheel, &o.SteeringRod, &o.SteeringShaft1, &o.SteeringShaft2,
              &o.Steering, &o.TieRod1, &o.TieRod2, &o.TieRod3, &o.TieRod4, &o.FrontLeftAxle, &o.FrontMiddleAxle,
              &o.FrontRightAxle, &o.CenterLeft, &o.CenterRight, &o.CenterMiddle, &o.RearLeftAxle, &o.RearMiddleAxle,
              &o.RearRightAxle})
            EXPECT_TRUE(*p) << count;
        const bool six = count == 6;
        // These parts belong to the third axle: they must be present with six wheels and empty
        // with four.
        for (const Ref<GameObject>* p : {&o.RearRearCardan1, &o.RearRearCardan4, &o.RearRearLeftAxle, &o.RearRearRightAxle})
            EXPECT_EQ(static_cast<bool>(*p), six) << count;
        for (size_t i = 0; i < w.rig->Wheels.size(); ++i) {
            const OffroadWheel& wh = w.rig->Wheels[i];
            EXPECT_TRUE(wh.Wheel && wh.AbsorberUp && wh.AbsorberDown && wh.Spring && wh.Arm1 && wh.Arm2) << i;
            EXPECT_EQ(static_cast<bool>(wh.Knuckle), i < 2) << i;  // only the front wheels steer
            EXPECT_TRUE(wh.Wheel.get()->transform().IsChildOf(w.truck->transform()));
        }
        EXPECT_FALSE(w.looks.empty());
    }
    // Any other wheel count builds nothing.
    Engine engine;
    GameObject* truck = engine.activeScene().CreateObject("Truck");
    // Three wheels cannot form whole axles, so the builder has to refuse them with a null result.
    std::vector<WheelCollider*> three;
    for (int i = 0; i < 3; ++i)
        three.push_back(engine.activeScene().CreateObject("W", &truck->transform())->AddComponent<WheelCollider>());
    EXPECT_EQ(BuildSuspensionRig(*truck, three, {}), nullptr);
}

// Building with a nonzero width and offsets must not shift the colliders a second time: the
// definition describes where they already are.
TEST(SuspensionRig, BuildLeavesTheWheelsWhereTheTruckPutThem) {
    SuspensionRigDef def;
    def.SuspensionWidth = 0.2f;
    def.FrontAxleOffset = 0.1f;
    def.RearAxlesOffset = 0.05f;
    def.WheelsRadius = 1.25f;
    TruckWorld w(4, "PlayScene", def);
    const glm::vec3 expected[] = {{-0.85f, kAnchorY, kFrontZ + 0.1f}, {0.85f, kAnchorY, kFrontZ + 0.1f},
                                  {-0.85f, kAnchorY, kRearZ - 0.05f}, {0.85f, kAnchorY, kRearZ - 0.05f}};
    for (int i = 0; i < 4; ++i) {
        const glm::vec3 p = w.wheels[static_cast<size_t>(i)]->transform().localPosition();
        EXPECT_NEAR(glm::distance(p, expected[i]), 0.0f, 1e-5) << i;
        // 1.25 * 0.4 = 0.5, the radius the fixture set, so the build must not scale it again.
        EXPECT_NEAR(w.wheels[static_cast<size_t>(i)]->radius, 0.5f, 1e-6);
        // The rest position is the one with no width and no offsets.
        const glm::vec3 rest = w.rig->Wheels[static_cast<size_t>(i)].WheelColliderDefPos;
        // The rest position lies inside the current one by the suspension width: 0.85 - 0.2 = 0.65
        // on either side.
        EXPECT_NEAR(std::abs(rest.x), 0.85f - 0.2f, 1e-5) << i;
    }
}

// ---- Rebuilds -----------------------------------------------------------------------------------

TEST(SuspensionRig, SuspensionWidthMovesPartsFromTheirRest) {
    TruckWorld w;
    SuspensionOffroadCar& r = *w.rig;
    r.SuspensionWidth = 0.2f;
    r.AbsorbersOffset = 0.05f;
    r.FrontAxleOffset = 0.0f;
    r.RearAxlesOffset = 0.0f;
    // Called directly and with no frame run afterwards, so the animation cannot move the parts
    // before they are checked.
    r.DoSuspensionWidth();
    // Expected shifts from rest along x. The collider takes the full width of 0.2, and the
    // absorber top takes 0.2 - 0.05 = 0.15.
    struct Case { size_t wheel; float absorberDx, colliderDx; };
    // Left wheels go out to -x, right wheels to +x; the absorber tops stay AbsorbersOffset inside.
    const Case cases[] = {{0, -0.15f, -0.2f}, {1, 0.15f, 0.2f}, {2, -0.15f, -0.2f}, {3, 0.15f, 0.2f}};
    for (const Case& c : cases) {
        const OffroadWheel& wh = r.Wheels[c.wheel];
        EXPECT_NEAR(w.Part(wh.AbsorberUp).localPosition().x - wh.AbsorberUpDefPos.x, c.absorberDx, 1e-5) << c.wheel;
        EXPECT_NEAR(wh.wheelCollider.get()->transform().localPosition().x - wh.WheelColliderDefPos.x, c.colliderDx, 1e-5);
    }
    const OtherOffroadElements& o = r.otherElements;
    EXPECT_EQ(w.Part(o.FrontRightAxle).localPosition(), glm::vec3(0.2f, 0, 0));
    EXPECT_EQ(w.Part(o.CenterLeft).localPosition(), glm::vec3(-0.2f, 0, 0));
    // The middle axle takes the width along its own z, unlike the outer parts above, which take it
    // along x.
    EXPECT_NEAR(w.Part(o.FrontMiddleAxle).localPosition().z - o.FrontMiddleAxleDefPos.z, 0.2f, 1e-6);

    // The axle offsets shift along z: front forward, rear (and second rear) backward.
    r.FrontAxleOffset = 0.1f;
    r.RearAxlesOffset = 0.05f;
    r.DoSuspensionWidth();
    EXPECT_NEAR(w.Part(o.FrontLeftAxle).localPosition().z - o.FrontLeftAxleDefPos.z, 0.1f, 1e-6);
    EXPECT_NEAR(w.Part(o.Steering).localPosition().z - o.SteeringDefPos.z, 0.1f, 1e-6);
    EXPECT_NEAR(w.Part(o.RearLeftAxle).localPosition().z - o.RearLeftAxleDefPos.z, -0.05f, 1e-6);
    EXPECT_NEAR(r.Wheels[3].wheelCollider.get()->transform().localPosition().z - r.Wheels[3].WheelColliderDefPos.z, -0.05f, 1e-6);
}

// The second rear references are filled by hand with a stray object, so a null check alone would
// let the rig move it. It stays put only if the rig goes by its wheel count, both in the rebuild
// and in the physics steps.
TEST(SuspensionRig, FourWheelTruckNeverTouchesSecondRearParts) {
    TruckWorld w;
    GameObject* stray = w.engine.activeScene().CreateObject("RearRearLeftAxle", &w.truck->transform());
    stray->transform().SetLocalPosition(glm::vec3(1, 2, 3));
    w.rig->otherElements.RearRearLeftAxle = stray;
    w.rig->otherElements.RearRearMiddleAxle = stray;
    w.rig->otherElements.RearRearRightAxle = stray;
    w.rig->SuspensionWidth = 0.25f;
    w.rig->DoSuspensionWidth();
    w.Steps(5);
    EXPECT_EQ(stray->transform().localPosition(), glm::vec3(1, 2, 3));
}

TEST(SuspensionRig, CenterHeightAndSteeringWheelOffset) {
    TruckWorld w;
    SuspensionOffroadCar& r = *w.rig;
    r.CenterHeight = 0.07f;
    r.SteeringWheelOffset_X = 0.01f;
    r.SteeringWheelOffset_Y = -0.02f;
    r.SteeringWheelOffset_Z = 0.03f;
    r.DoCenterHeight();
    r.DoSteeringWheelOffset();
    // An exact comparison, so the rebuild has to set the rest position plus the offset, not add
    // the offset to wherever the part is now with rounding on top.
    EXPECT_EQ(w.Part(r.otherElements.CenterMiddle).localPosition(), r.otherElements.CenterDefPos + glm::vec3(0, 0.07f, 0));
    EXPECT_EQ(w.Part(r.otherElements.SteeringWheel).localPosition(),
              r.otherElements.SteeringWheelDefPos + glm::vec3(0.01f, -0.02f, 0.03f));
}

// ---- The panel's sliders ------------------------------------------------------------------------

TEST(SuspensionRig, HeldSlidersRebuildAndReleasedOnesStop) {
    // The radius scales the wheel model in x and y and the collider by 0.4, so 1.5 gives 0.6 and
    // 1.2 gives 0.48. The width scales only z. Raising the suspension width from 0.1 to 0.2 moves
    // wheel 1 out from 0.85 to 0.95.
    struct Case { const char* slider; float value; glm::vec3 wheelScale; float colliderRadius; float colliderX; };
    // Start values: radius 1, width 1, suspension width 0.1 (wheel 1's collider at x = 0.85).
    const Case cases[] = {
        {"radius", 1.5f, {1.5f, 1.5f, 1.0f}, 0.6f, 0.85f},
        {"radius", 1.2f, {1.2f, 1.2f, 1.0f}, 0.48f, 0.85f},
        {"width", 1.3f, {1.0f, 1.0f, 1.3f}, 0.4f, 0.85f},
        {"suspension", 0.2f, {1.0f, 1.0f, 1.0f}, 0.4f, 0.95f},
    };
    for (const Case& c : cases) {
        TruckWorld w;
        w.engine.Frame();  // scene start: the sliders show the truck's values
        Slider* s = std::string(c.slider) == "radius" ? w.wheelRadius : std::string(c.slider) == "width" ? w.wheelWidth
                                                                                                          : w.suspensionWidth;
        const PointerEvent press{glm::vec2(0.0f), true};
        // The slider must be held before its value changes and stay held through the next frame,
        // since that frame does the rebuild. The frame before this one is needed too: the scene
        // start writes the truck's values into the sliders and would overwrite an earlier
        // SetValue.
        s->PointerDown(press);
        s->SetValue(c.value);
        w.engine.Frame();
        s->PointerUp(press);
        for (const OffroadWheel& wh : w.rig->Wheels) {
            EXPECT_NEAR(glm::distance(w.Part(wh.Wheel).localScale(), c.wheelScale), 0.0f, 1e-6) << c.slider << c.value;
            EXPECT_NEAR(wh.wheelCollider.get()->radius, c.colliderRadius, 1e-6) << c.slider << c.value;
        }
        EXPECT_NEAR(w.wheels[1]->transform().localPosition().x, c.colliderX, 1e-5) << c.slider;

        // Released: a later value does nothing; the last applied value stays.
        s->SetValue(s->minValue());
        // The minimum differs from every value applied above, so an unwanted rebuild would show: a
        // radius or width of 1 would undo the scale, and a suspension width of 0.05 would pull
        // wheel 1 in to 0.80.
        w.engine.RunFrames(3);
        EXPECT_NEAR(glm::distance(w.Part(w.rig->Wheels[0].Wheel).localScale(), c.wheelScale), 0.0f, 1e-6) << c.slider;
        EXPECT_NEAR(w.wheels[1]->transform().localPosition().x, c.colliderX, 1e-5) << c.slider;
    }
}

TEST(SuspensionRig, SlidersShowTheTrucksValuesOnlyInThePlayScene) {
    SuspensionRigDef def;
    def.WheelsRadius = 1.2f;
    def.WheelsWidth = 1.1f;
    def.SuspensionWidth = 0.15f;
    // The scene index is 2 in both runs and only the name differs, so the rig must decide by the
    // scene's name.
    for (const char* scene : {"PlayScene", "MainScene"}) {
        TruckWorld w(4, scene, def);
        // Set before the first frame to values other than the truck's. In the play scene the start
        // replaces them, and elsewhere they must survive.
        w.wheelRadius->SetValue(1.45f);
        w.wheelWidth->SetValue(1.45f);
        w.suspensionWidth->SetValue(0.25f);
        w.engine.Frame();
        const bool play = std::string(scene) == "PlayScene";
        EXPECT_FLOAT_EQ(w.wheelRadius->value(), play ? 1.2f : 1.45f) << scene;
        EXPECT_FLOAT_EQ(w.wheelWidth->value(), play ? 1.1f : 1.45f) << scene;
        EXPECT_FLOAT_EQ(w.suspensionWidth->value(), play ? 0.15f : 0.25f) << scene;
    }
}

TEST(SuspensionRig, TruckStillDrivesOnBiggerWheels) {
    TruckWorld w;
    w.engine.RunFor(1.0);  // settle on the suspension
    const PointerEvent press{glm::vec2(0.0f), true};
    w.wheelRadius->PointerDown(press);
    w.wheelRadius->SetValue(1.5f);
    w.engine.Frame();
    w.wheelRadius->PointerUp(press);
    // Measured after the wheels have grown and the truck has settled, so the distance below comes
    // from the three seconds of drive.
    const glm::vec3 start = w.truck->transform().position();
    // Only the rear pair drives, with equal torque on both sides, which is why the truck should
    // stay near x = 0.
    for (size_t i = 2; i < 4; ++i) w.wheels[i]->motorTorque = 900.0f;
    w.engine.RunFor(3.0);
    const glm::vec3 moved = w.truck->transform().position() - start;
    EXPECT_GT(moved.z, 3.0f);                   // drove forward
    EXPECT_LT(std::abs(moved.x), 0.5f);         // straight
    for (WheelCollider* wc : w.wheels) EXPECT_TRUE(wc->isGrounded());
    // The slider was released before the drive, and the radius it set, 1.5 * 0.4 = 0.6, must still
    // hold.
    EXPECT_NEAR(w.wheels[0]->radius, 0.6f, 1e-6);
}

// ---- The animation ------------------------------------------------------------------------------

TEST(SuspensionRig, VisibleSteeringFollowsAtSteeringSpeed) {
    // The visible angle moves by speed * 0.02 degrees a step and stops at the target. At 100 that
    // is 2 a step: 28 after 14 steps, 30 after 15 and still 30 after 40. At 200 it is 4 a step, so
    // 20 after five. A target of 1.5 is less than one step and must be reached without overshoot.
    struct Case { float target, speed; int steps; float expected; };
    const Case cases[] = {
        {30, 100, 1, 2}, {30, 100, 14, 28}, {30, 100, 15, 30}, {30, 100, 40, 30},
        {-10, 100, 3, -6}, {-10, 100, 5, -10}, {1.5f, 100, 1, 1.5f}, {30, 200, 5, 20},
    };
    for (const Case& c : cases) {
        // A new world for each case, because the smoothed angle carries over from step to step and
        // has to start at 0.
        TruckWorld w;
        w.rig->SteeringSpeed = c.speed;
        w.wheels[0]->steerAngle = c.target;
        w.wheels[1]->steerAngle = c.target;
        w.Steps(c.steps);
        EXPECT_NEAR(w.rig->SmoothedSteeringAngle(), c.expected, 1e-4) << c.target << " after " << c.steps;
        // Both knuckles and the pitman arm show the visible angle.
        for (int k = 0; k < 2; ++k) {
            // Euler angles may come back a full turn away, such as 354 for -6, so they are
            // compared through DeltaDegrees.
            const glm::vec3 e = w.Part(w.rig->Wheels[static_cast<size_t>(k)].Knuckle).localEulerAngles();
            EXPECT_NEAR(DeltaDegrees(e.y, c.expected), 0.0f, 1e-3) << k;
        }
        // The rod turns by the same angle as the knuckles but in the opposite direction.
        EXPECT_NEAR(DeltaDegrees(w.Part(w.rig->otherElements.SteeringRod).localEulerAngles().y, -c.expected), 0.0f, 1e-3);
    }
}

// Every physics step the rig reads the wheels' poses and spin, and its parts follow them: the beams
// ride at the wheels' heights and point across to the other wheel, the wheel models sit at the wheels,
// the hubs spin by the wheel's rpm, and the springs span their absorbers.
TEST(SuspensionRig, PartsFollowTheWheelsEveryPhysicsStep) {
    for (int count : {4, 6}) {
        TruckWorld w(count);
        for (size_t i = 2; i < w.wheels.size(); ++i) w.wheels[i]->motorTorque = 600.0f;
        w.wheels[0]->steerAngle = w.wheels[1]->steerAngle = 20.0f;
        SuspensionOffroadCar& r = *w.rig;
        const OtherOffroadElements& o = r.otherElements;
        float lowest = 1e9f, highest = -1e9f;
        for (int step = 0; step < 120; ++step) {
            // What the rig will read at the start of the next step.
            const size_t n = w.wheels.size();
            // Snapshots are taken before the step because the rig reads the wheels first and the
            // physics then moves them. Reading afterwards would compare the parts with poses the
            // rig had not yet seen.
            std::vector<glm::vec3> pose(n), poseInTruck(n);
            std::vector<float> rpm(n), springSpan(n);
            std::vector<glm::quat> hubBefore(n);
            for (size_t i = 0; i < n; ++i) {
                glm::quat q;
                w.wheels[i]->GetWorldPose(pose[i], q);
                poseInTruck[i] = w.InTruck(pose[i]);
                rpm[i] = w.wheels[i]->rpm();
                // The spring is scaled from the absorber positions left by the previous step, so
                // its span is also recorded beforehand.
                springSpan[i] = glm::distance(w.Part(r.Wheels[i].AbsorberUp).position(), w.Part(r.Wheels[i].AbsorberDown).position());
                hubBefore[i] = w.Part(r.Wheels[i].SteeringJoint1).localRotation();
            }
            w.Steps(1);
            for (size_t i = 0; i < n; ++i) {
                const OffroadWheel& wh = r.Wheels[i];
                // Stops the test at the first mismatch, since the checks that follow rest on the
                // rig having read this same pose.
                ASSERT_NEAR(glm::distance(wh.WCPosition, pose[i]), 0.0f, 1e-5) << "step " << step << " wheel " << i;
                // Joints spin by rpm / 9.3 degrees per 0.02 s step.
                EXPECT_NEAR(wh.AngularVelocity, rpm[i] / 9.3f, 1e-3);
                // The inverse of the old rotation times the new one is the turn made during this
                // step, in the joint's own frame.
                const glm::quat turn = glm::inverse(hubBefore[i]) * w.Part(wh.SteeringJoint1).localRotation();
                // For a turn about z the quaternion holds the sine of half the angle in z and the
                // cosine in w, so twice their atan2 is the angle. The opposite-signed quaternion
                // for the same turn gives a result 360 degrees away, which DeltaDegrees removes
                // below.
                const float spun = glm::degrees(2.0f * std::atan2(turn.z, turn.w));
                EXPECT_NEAR(DeltaDegrees(spun, wh.AngularVelocity), 0.0f, 0.05f) << "step " << step << " wheel " << i;
                // The scale is linear in the absorber distance: a span of 0.5953054 gives exactly
                // 1, and a shorter one compresses the spring.
                EXPECT_NEAR(w.Part(wh.Spring).localScale().z, (springSpan[i] - 0.1f) / 0.4953054f, 1e-4);
            }
            // Beams: at the left wheel's height, pointing at the right wheel (in the truck's frame of the
            // moment the rig ran).
            const std::pair<const Ref<GameObject>*, size_t> beams[] = {{&o.FrontLeftAxle, 0}, {&o.RearLeftAxle, 2}, {&o.RearRearLeftAxle, 4}};
            for (auto [beam, left] : beams) {
                // A four-wheel truck has no wheel 4, and its second rear beam is an empty
                // reference, so it must be skipped before Part dereferences it.
                if (left >= n) continue;
                const Transform& t = w.Part(*beam);
                EXPECT_NEAR(t.localPosition().y, poseInTruck[left].y, 1e-4) << "step " << step;
                // The direction starts at the beam's own position, not at the left wheel, since
                // the beam shares that wheel's height but not necessarily its x and z.
                const glm::vec3 toRight = glm::normalize(poseInTruck[left + 1] - t.localPosition());
                // A dot product of 1 between unit vectors means the beam's local z axis points
                // straight at the right wheel.
                EXPECT_NEAR(glm::dot(t.localRotation() * glm::vec3(0, 0, 1), toRight), 1.0f, 1e-4);
                // The wheel models ride at their wheels.
                const glm::vec3 wheelL = w.InTruck(w.Part(r.Wheels[left].Wheel).position());
                EXPECT_LT(glm::distance(wheelL, poseInTruck[left]), 0.03f) << "step " << step;
            }
            lowest = std::min(lowest, poseInTruck[0].y);
            highest = std::max(highest, poseInTruck[0].y);
        }
        // The truck landed and drove: the wheels really moved on their suspension.
        EXPECT_GT(highest - lowest, 0.05f);
        EXPECT_NEAR(r.SmoothedSteeringAngle(), 20.0f, 1e-4);
        EXPECT_GT(w.truck->transform().position().z, 0.5f);
    }
}

// ---- The development tuning panel ---------------------------------------------------------------

// An immediate-mode UI that changes one named slider (or the toggle) and records what was drawn.
struct ScriptedUi : TuningPanelUi {
    // Matched exactly against the label text. If it matches no control, nothing changes and the
    // pass is only recorded.
    std::string change;  // label of the control to change
    float to = 0.0f;
    std::vector<std::string> labels;
    std::vector<glm::vec4> sliderRects;
    // The latest label drawn. Sliders have no name of their own, so the panel has to draw a
    // slider's label just before the slider for it to be found.
    std::string pending;
    void Box(const glm::vec4&) override {}
    void Label(const glm::vec4&, const std::string& text) override {
        labels.push_back(text);
        pending = text;
    }
    // Follows the immediate-mode convention: it writes the new value through the reference and
    // returns true only in the call where the value changed.
    bool HorizontalSlider(const glm::vec4& rect, float& value, float, float) override {
        sliderRects.push_back(rect);
        if (pending != change) return false;
        value = to;
        return true;
    }
    // A toggle brings its own text, so it is matched directly and does not use the pending label.
    bool Toggle(const glm::vec4&, bool& on, const std::string& text) override {
        labels.push_back(text);
        if (text != change) return false;
        on = !on;
        return true;
    }
};

TEST(SuspensionRig, TuningPanelRebuildsFromTheChangedGroupOn) {
    // Each flag says whether that group's rebuild is expected. Changing the wheel width, for
    // example, leaves the suspension parts alone but rebuilds the wheels, centre and steering
    // wheel. The steering speed comes after the last group, so it rebuilds nothing.
    struct Case { const char* control; float value; bool suspension, wheels, center, steeringWheel; };
    // A change makes its own group's rebuild run, and every later group's (the pass's changed flag
    // stays set); earlier groups are not rebuilt.
    const Case cases[] = {
        {"Absorbers offset", 0.2f, true, true, true, true},
        {"Wheels width", 1.4f, false, true, true, true},
        {"Center height", 0.05f, false, false, true, true},
        {"Steering wheel Y", 0.08f, false, false, false, true},
        {"Steering speed", 150.0f, false, false, false, false},
    };
    for (const Case& c : cases) {
        TruckWorld w;
        SuspensionOffroadCar& r = *w.rig;
        r.ShowGUI = true;
        // Disturb every rebuilt part, so a rebuild shows as the part put back in place.
        const glm::vec3 off(9, 9, 9);
        // One part stands for each group, in the order of the flags in Case. No frame is run
        // before the checks, so only a rebuild from the panel can put these parts back.
        w.Part(r.otherElements.FrontRightAxle).SetLocalPosition(off);
        w.Part(r.Wheels[0].Wheel).SetLocalScale(off);
        w.Part(r.otherElements.CenterMiddle).SetLocalPosition(off);
        w.Part(r.otherElements.SteeringWheel).SetLocalPosition(off);
        ScriptedUi ui;
        ui.change = c.control;
        ui.to = c.value;
        r.DrawTuningPanel(ui);
        // Both sides are booleans: the part must have left the disturbed position exactly when its
        // group is expected to rebuild.
        EXPECT_EQ(w.Part(r.otherElements.FrontRightAxle).localPosition() != off, c.suspension) << c.control;
        EXPECT_EQ(w.Part(r.Wheels[0].Wheel).localScale() != off, c.wheels) << c.control;
        EXPECT_EQ(w.Part(r.otherElements.CenterMiddle).localPosition() != off, c.center) << c.control;
        EXPECT_EQ(w.Part(r.otherElements.SteeringWheel).localPosition() != off, c.steeringWheel) << c.control;
        // Changing a value must not alter the layout, so the same eleven sliders are drawn in
        // every case.
        EXPECT_EQ(ui.sliderRects.size(), 11u);
        EXPECT_EQ(ui.sliderRects[3], glm::vec4(130, 75, 100, 20));
    }
    // Hidden unless ShowGUI; the body toggle only with a body.
    TruckWorld w;
    ScriptedUi ui;
    // ShowGUI has not been set on this new truck, so the call must draw nothing, not even a label.
    w.rig->DrawTuningPanel(ui);
    EXPECT_TRUE(ui.labels.empty());
    w.rig->ShowGUI = true;
    GameObject* body = w.engine.activeScene().CreateObject("Body", &w.truck->transform());
    // The toggle appears only once the rig has a body to show or hide, so it is assigned before
    // the second draw.
    w.rig->CarBody = body;
    ui.change = "Show car body";
    w.rig->DrawTuningPanel(ui);
    // The body starts active, so one flip of the toggle must deactivate it.
    EXPECT_FALSE(body->activeSelf());
    // The toggle records its text when drawn, so being last in the list shows that it comes after
    // the sliders' labels.
    EXPECT_EQ(ui.labels.back(), "Show car body");
}

}  // namespace
