#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/engine.h"
#include "engine/input/input.h"
#include "engine/platform/platform.h"
#include "engine/physics/collider.h"
#include "engine/physics/rigidbody.h"
#include "engine/render/backend.h"
#include "engine/render/camera.h"
#include "engine/render/renderer.h"
#include "game/play/view/look_at_camera.h"
#include "game/play/view/smooth_damp.h"
#include "game/play/view/smooth_follow_camera.h"

using namespace rb;
using namespace rb::game;

namespace {

// ---- The smoothing step -------------------------------------------------------------------------

TEST(SmoothDamp, DeltaAngleTakesTheShortWay) {
    struct Case { float from, to, delta; };
    const Case cases[] = {
        {350, 10, 20},   {10, 350, -20}, {0, 180, 180},   {0, 181, -179},
        {0, 720, 0},     {-90, 90, 180}, {45, 45, 0},     {359, 1, 2},
    };
    for (const Case& c : cases) EXPECT_NEAR(DeltaAngle(c.from, c.to), c.delta, 1e-4) << c.from << " -> " << c.to;
}

// Golden values of the critically damped step (worked out by hand in double precision).
TEST(SmoothDamp, OneStepMatchesTheFormula) {
    struct Case { float current, target, velocity, smoothTime, dt, out, outVelocity; };
    const Case cases[] = {
        {0, 10, 0, 0.3f, 1.0f / 60, 0.0559201f, 6.6293866f},
        {0.0559201f, 10, 6.6293866f, 0.3f, 1.0f / 60, 0.2104122f, 11.866167f},
        {5, 2, 0, 0.5f, 0.02f, 4.9911586f, -0.8862692f},
        {5, 2, -20, 0.5f, 0.02f, 4.6218797f, -17.873096f},
        // A zero smoothing time is floored at 0.0001 s: the value arrives almost at once.
        {0, 10, 0, 0.0f, 1.0f / 60, 9.9996182f, 7.6126344f},
    };
    for (const Case& c : cases) {
        float v = c.velocity;
        EXPECT_NEAR(SmoothDamp(c.current, c.target, v, c.smoothTime, c.dt), c.out, 1e-4) << c.current << "->" << c.target;
        EXPECT_NEAR(v, c.outVelocity, 1e-3);
    }
}

TEST(SmoothDamp, NeverOvershootsAndStopsAtTheTarget) {
    // A large velocity towards the target would carry the value past it; the guard lands on it.
    float v = 1000.0f;
    EXPECT_FLOAT_EQ(SmoothDamp(0, 1, v, 0.3f, 0.02f), 1.0f);
    EXPECT_FLOAT_EQ(v, 0.0f);
    v = -1000.0f;
    EXPECT_FLOAT_EQ(SmoothDamp(1, 0, v, 0.3f, 0.02f), 0.0f);
    EXPECT_FLOAT_EQ(v, 0.0f);
}

TEST(SmoothDamp, AngleFormTurnsThroughZero) {
    float v = 0.0f;
    // From 350 towards 10: the effective target is 370, so the value climbs.
    EXPECT_NEAR(SmoothDampAngle(350, 10, v, 0.3f, 1.0f / 60), 350.11184f, 1e-3);
    EXPECT_GT(v, 0.0f);
}

// ---- Cursor and inversion -----------------------------------------------------------------------

TEST(VirtualCamera, CursorFollowsEscapeAndHideCursor) {
    struct Case { bool hideCursor, escape, wasVisible, wasLocked, visible, locked; };
    const Case cases[] = {
        {false, true, false, true, true, false},   // Escape frees and shows it
        {true, true, true, false, false, true},    // hideCursor wins in the same frame
        {true, false, true, false, false, true},
        {false, false, false, true, false, true},  // left alone
    };
    for (const Case& c : cases) {
        Engine engine;
        auto* cam = engine.activeScene().CreateObject("Cam")->AddComponent<VirtualCamera>();
        cam->hideCursor = c.hideCursor;
        Platform& platform = engine.System<Platform>();
        platform.SetCursorVisible(c.wasVisible);
        platform.SetCursorLocked(c.wasLocked);
        if (c.escape) engine.System<InputSystem>().SetKey("Escape", true);
        engine.Frame();
        EXPECT_EQ(platform.cursorVisible(), c.visible) << c.hideCursor << c.escape;
        EXPECT_EQ(platform.cursorLocked(), c.locked) << c.hideCursor << c.escape;
    }
}

TEST(VirtualCamera, TryInvert) {
    VirtualCamera cam;
    EXPECT_FLOAT_EQ(cam.TryInvert(2.5f), 2.5f);
    cam.invertMovement = true;
    EXPECT_FLOAT_EQ(cam.TryInvert(2.5f), -2.5f);
}

// ---- The chase camera ---------------------------------------------------------------------------

struct ChaseRig {
    Engine engine;
    GameObject* target = nullptr;
    Rigidbody* body = nullptr;
    SmoothFollowCamera* cam = nullptr;

    explicit ChaseRig(float yaw = 0.0f) {
        Scene& s = engine.activeScene();
        target = s.CreateObject("Truck");
        target->transform().SetEulerAngles(glm::vec3(0, yaw, 0));
        target->AddComponent<BoxCollider>()->SetSize(glm::vec3(2, 1, 4));
        body = target->AddComponent<Rigidbody>();
        body->SetUseGravity(false);
        body->SetAngularDrag(0.0f);
        GameObject* camObj = s.CreateObject("ChaseCam");
        camObj->transform().SetPosition(glm::vec3(0, 10, -30));
        cam = camObj->AddComponent<SmoothFollowCamera>();
        cam->target = target;
        cam->targetRigidbody = body;
        cam->offset = glm::vec3(0, 3, 6);
        cam->distanceSnapTime = 0.5f;
        cam->distanceMultiplier = 0.1f;
    }
    // Distance from the target to the camera, measured backwards along the target's forward.
    float DistanceBehind() const {
        glm::vec3 d = target->transform().position() - cam->transform().position();
        glm::vec3 f = target->transform().forward();
        d.y = f.y = 0;
        return glm::dot(d, glm::normalize(f));
    }
    float Height() const { return cam->transform().position().y - target->transform().position().y; }
};

TEST(SmoothFollowCamera, SettlesBehindTheTargetByItsSpeed) {
    struct Case { float yaw, speed; };
    const Case cases[] = {{0, 0}, {90, 0}, {0, 20}, {225, 15}};
    for (const Case& c : cases) {
        ChaseRig rig(c.yaw);
        rig.body->SetVelocity(rig.target->transform().forward() * c.speed);
        rig.engine.RunFor(8.0);
        const float wanted = 6.0f + c.speed * 0.1f;
        EXPECT_NEAR(rig.DistanceBehind(), wanted, 0.02f) << "yaw " << c.yaw << " speed " << c.speed;
        EXPECT_NEAR(rig.cam->usedDistance(), wanted, 0.01f);
        EXPECT_NEAR(rig.Height(), 3.0f, 0.02f);
        // Straight behind: no sideways offset, and looking at the target.
        glm::vec3 toTarget = rig.target->transform().position() - rig.cam->transform().position();
        EXPECT_NEAR(glm::dot(glm::normalize(toTarget), rig.cam->transform().forward()), 1.0f, 1e-4);
        EXPECT_NEAR(DeltaAngle(rig.cam->transform().eulerAngles().y, c.yaw), 0.0f, 0.05f);
    }
}

TEST(SmoothFollowCamera, DistanceStartsAtZeroAndGrowsAtTheSnapPace) {
    ChaseRig rig;
    rig.engine.Frame();
    const float first = rig.cam->usedDistance();
    EXPECT_GT(first, 0.0f);
    EXPECT_LT(first, 1.0f);  // 0.5 s snap time: far from 6 after one frame
    rig.cam->distanceSnapTime = 0.0f;
    rig.engine.Frame();
    EXPECT_NEAR(rig.cam->usedDistance(), 6.0f, 0.01f);  // a zero snap time arrives almost at once
}

TEST(SmoothFollowCamera, TurnsTheShortWayAcrossNorth) {
    ChaseRig rig(350.0f);
    rig.engine.RunFor(3.0);
    ASSERT_NEAR(DeltaAngle(rig.cam->currentRotationAngle(), 350.0f), 0.0f, 0.05f);
    rig.target->transform().SetEulerAngles(glm::vec3(0, 10, 0));
    float previous = rig.cam->currentRotationAngle();
    float turned = 0.0f;
    for (int i = 0; i < 120; ++i) {
        rig.engine.Frame();
        const float step = DeltaAngle(previous, rig.cam->currentRotationAngle());
        EXPECT_GE(step, 0.0f) << "frame " << i;  // never turns the long way down through 180
        turned += step;
        previous = rig.cam->currentRotationAngle();
    }
    EXPECT_NEAR(turned, 20.0f, 0.05f);
}

TEST(SmoothFollowCamera, HeightSnapsWhenDampingTimesFrameReachesOne) {
    ChaseRig rig;
    rig.cam->heightDamping = 60.0f;  // × 1/60 s = 1
    rig.engine.Frame();
    EXPECT_NEAR(rig.Height(), 3.0f, 1e-4);

    ChaseRig slow;
    slow.cam->heightDamping = 2.0f;
    slow.engine.Frame();
    // One blend step of 2/60 from 10 towards 3.
    EXPECT_NEAR(slow.Height(), 10.0f + (3.0f - 10.0f) * (2.0f / 60.0f), 1e-3);
}

TEST(SmoothFollowCamera, DoesNothingWithoutTargetOrBody) {
    for (int missing = 0; missing < 2; ++missing) {
        ChaseRig rig;
        if (missing == 0) rig.cam->target = nullptr;
        else rig.cam->targetRigidbody = nullptr;
        rig.engine.RunFrames(10);
        EXPECT_EQ(rig.cam->transform().position(), glm::vec3(0, 10, -30));
    }
    // A target removed during play reads as missing.
    ChaseRig rig;
    rig.engine.RunFrames(5);
    rig.engine.Destroy(rig.target);
    rig.engine.Frame();  // removal happens at the end of this frame
    const glm::vec3 p = rig.cam->transform().position();
    rig.engine.RunFrames(5);
    EXPECT_EQ(rig.cam->transform().position(), p);
}

TEST(SmoothFollowCamera, RisesWithSpeedByItsHeightMultiplier) {
    ChaseRig rig;
    rig.cam->heightMultiplier = 0.05f;
    rig.body->SetVelocity(rig.target->transform().forward() * 20.0f);
    rig.engine.RunFor(8.0);
    EXPECT_NEAR(rig.Height(), 3.0f + 20.0f * 0.05f, 0.02f);
}

TEST(SmoothFollowCamera, SnapSettlesAtOnce) {
    ChaseRig rig(90.0f);
    rig.body->SetVelocity(rig.target->transform().forward() * 10.0f);
    rig.cam->Snap();
    EXPECT_NEAR(rig.cam->usedDistance(), 7.0f, 1e-5);
    EXPECT_NEAR(rig.DistanceBehind(), 7.0f, 1e-3);
    EXPECT_NEAR(rig.Height(), 3.0f, 1e-4);
}

// A wall between the target and where the camera wants to be: the camera comes in along the way to
// the target and stops short of the wall, in drawn runs; headless runs never pay for the ray.
TEST(SmoothFollowCamera, ComesInShortOfAWallBehindTheTarget) {
    for (bool pictured : {true, false}) {
        ChaseRig rig;
        if (pictured) rig.engine.System<Renderer>().SetBackend(CreatePretendBackend());
        rig.cam->obstacleClearance = 0.4f;
        rig.cam->distanceSnapTime = 0.1f;
        GameObject* wall = rig.engine.activeScene().CreateObject("Wall");
        wall->transform().SetPosition(glm::vec3(0, 2, -3.5f));  // its near face 3 m behind the target
        wall->AddComponent<BoxCollider>()->SetSize(glm::vec3(20, 20, 1));
        rig.engine.RunFor(4.0);
        EXPECT_EQ(rig.cam->pulledIn(), pictured);
        // The camera stays on the way from the target out to its wanted place.
        const glm::vec3 from = rig.target->transform().position();
        const glm::vec3 way = glm::normalize(rig.cam->wantedPosition() - from);
        const glm::vec3 at = rig.cam->transform().position() - from;
        EXPECT_NEAR(glm::length(glm::cross(way, at)), 0.0f, 1e-3);
        if (pictured) {
            EXPECT_GT(at.z, -3.0f) << "in front of the wall";
            EXPECT_NEAR(-at.z, 3.0f - 0.4f * (-at.z / glm::length(at)), 0.02f) << "the clearance along the way";
            // The smoothing goes on from the wanted place: the wanted height holds while pulled in.
            EXPECT_NEAR(rig.cam->wantedPosition().y - from.y, 3.0f, 0.02f);
        } else {
            EXPECT_NEAR(rig.DistanceBehind(), 6.0f, 0.02f);
        }
    }
}

// ---- Billboards ---------------------------------------------------------------------------------

TEST(LookAtCamera, FacesTheCameraOnceOrEveryFrame) {
    for (bool once : {true, false}) {
        Engine engine;
        Scene& s = engine.activeScene();
        GameObject* camObj = s.CreateObject("Main Camera");
        camObj->SetTag("MainCamera");
        camObj->transform().SetPosition(glm::vec3(0, 0, 10));
        camObj->AddComponent<Camera>();
        auto* board = s.CreateObject("Sign")->AddComponent<LookAtCamera>();
        board->lookOnlyOnAwake = once;  // no camera set: the main camera is taken
        engine.Frame();
        EXPECT_NEAR(glm::dot(board->transform().forward(), glm::vec3(0, 0, 1)), 1.0f, 1e-5);

        camObj->transform().SetPosition(glm::vec3(10, 0, 0));
        engine.Frame();
        const glm::vec3 expected = once ? glm::vec3(0, 0, 1) : glm::vec3(1, 0, 0);
        EXPECT_NEAR(glm::dot(board->transform().forward(), expected), 1.0f, 1e-5) << "once " << once;
        EXPECT_NEAR(board->transform().up().y, 1.0f, 1e-5);  // world up kept
    }
}

TEST(LookAtCamera, NoCameraLeavesTheObjectAlone) {
    Engine engine;
    auto* board = engine.activeScene().CreateObject("Sign")->AddComponent<LookAtCamera>();
    board->transform().SetEulerAngles(glm::vec3(0, 30, 0));
    engine.RunFrames(3);
    EXPECT_NEAR(board->transform().eulerAngles().y, 30.0f, 1e-3);
}

}  // namespace
