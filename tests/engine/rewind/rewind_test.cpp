#include <gtest/gtest.h>

#include "engine/rewind/rewind_recorder.h"
#include "engine/vehicle/player_vehicles.h"
#include "tests/engine/vehicle/test_truck.h"

using namespace rb;
using namespace rb::testing;

namespace {

struct Pose {
    glm::vec3 position;
    glm::quat rotation;
};

// A truck with a recorder, settled on flat ground; one frame is one physics step.
struct Rewinding {
    Engine engine{[] {
        EngineConfig c;
        c.clock = std::make_unique<SimulatedClock>(50.0);
        return c;
    }()};
    Scene& scene = engine.activeScene();
    Truck truck;
    RewindRecorder* recorder = nullptr;

    explicit Rewinding(float recordTime = 5.0f) {
        MakeFlatTerrain(scene, {-128, 0, -128}, 64, 4.0f);
        truck = MakeTruck(scene, {0, 0.1f, -60});
        recorder = truck.root->AddComponent<RewindRecorder>();
        recorder->SetRecordTime(recordTime);
        engine.RunFrames(100);
        truck.controller->input.throttle = 1.0f;
        truck.controller->input.steer = 0.4f;
    }
    ~Rewinding() { PlayerVehicles::Reset(); }
    Pose pose() const { return {truck.root->transform().position(), truck.root->transform().rotation()}; }
};

float Apart(const Pose& a, const Pose& b) { return glm::length(a.position - b.position); }
float AngleApart(const Pose& a, const Pose& b) { return glm::degrees(glm::angle(glm::inverse(a.rotation) * b.rotation)); }

TEST(Rewind, ThreeSecondsBackReturnsToThePoseOfThreeSecondsAgo) {
    Rewinding r;
    r.engine.RunFrames(100);  // already moving
    const Pose before = r.pose();
    const glm::vec3 velocityThen = r.truck.body->velocity();
    r.engine.RunFrames(150);  // 3 s of driving
    ASSERT_GT(Apart(before, r.pose()), 30.0f);
    EXPECT_EQ(r.recorder->sampleCount(), 250u);  // 5 s of record time, full

    r.recorder->StartRewind();
    EXPECT_TRUE(r.truck.body->isKinematic());
    r.engine.RunFrames(150);
    EXPECT_LT(Apart(before, r.pose()), 0.03f);
    EXPECT_LT(AngleApart(before, r.pose()), 0.5f);
    EXPECT_EQ(r.recorder->sampleCount(), 100u);

    r.recorder->StopRewind();
    EXPECT_TRUE(r.truck.body->isKinematic());  // held where the rewind stopped
    const Pose held = r.pose();
    r.engine.RunFrames(20);
    EXPECT_LT(Apart(held, r.pose()), 1e-5f);
    // keep-velocity: released, the truck goes on as it went then.
    EXPECT_LT(glm::length(r.truck.body->velocity() - velocityThen), 0.05f * glm::length(velocityThen));
    r.truck.body->SetKinematic(false);
    r.engine.RunFrames(1);
    EXPECT_GT(glm::length(r.truck.body->velocity()), 0.9f * glm::length(velocityThen));
}

TEST(Rewind, StopsByItselfWhenTheHistoryRunsOut) {
    Rewinding r(1.0f);  // one second: 50 samples
    r.engine.RunFrames(150);
    ASSERT_EQ(r.recorder->capacity(), 50u);
    // The oldest sample is the pose of one second ago.
    r.recorder->StartRewind();
    int steps = 0;
    while (r.recorder->isRewinding() && steps < 200) {
        r.engine.Frame();
        ++steps;
    }
    EXPECT_EQ(steps, 50);
    EXPECT_EQ(r.recorder->sampleCount(), 0u);
    const Pose oldest = r.pose();
    r.engine.RunFrames(30);
    EXPECT_LT(Apart(oldest, r.pose()), 1e-5f);  // still kinematic, not driving off
    EXPECT_TRUE(r.truck.body->isKinematic());
    EXPECT_GT(r.recorder->sampleCount(), 0u);  // recording the held pose again
}

TEST(Rewind, SettingsChangeHowMuchIsKeptAndPlayed) {
    struct Case {
        const char* name;
        int speed;
        bool keepVelocity;
        int steps;  // to play 100 samples
    } cases[] = {{"one a step", 1, true, 100}, {"two a step", 2, false, 50}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Rewinding r(2.0f);
        r.recorder->SetRewindSpeed(c.speed);
        r.recorder->SetKeepVelocity(c.keepVelocity);
        r.engine.RunFrames(200);  // moving for the whole history
        ASSERT_EQ(r.recorder->sampleCount(), 100u);
        r.recorder->StartRewind();
        r.recorder->StartRewind();  // again: no change
        r.engine.RunFrames(c.steps - 1);
        EXPECT_TRUE(r.recorder->isRewinding());
        r.engine.RunFrames(1);
        EXPECT_FALSE(r.recorder->isRewinding());
        if (c.keepVelocity) {
            EXPECT_GT(glm::length(r.truck.body->velocity()), 1.0f);
        } else {
            EXPECT_EQ(r.truck.body->velocity(), glm::vec3(0.0f));
        }
        r.recorder->StopRewind();  // not rewinding: nothing
    }
    // A copy of a recording truck starts with an empty history of its own.
    {
        Rewinding r(2.0f);
        r.engine.RunFrames(10);
        GameObject* copy = r.scene.Instantiate(*r.truck.root, {10, 0.3f, -60}, glm::quat(1, 0, 0, 0));
        auto* rec = copy->GetComponent<RewindRecorder>();
        EXPECT_EQ(rec->sampleCount(), 0u);
        EXPECT_EQ(rec->recordTime(), 2.0f);
        r.engine.RunFrames(5);
        EXPECT_EQ(rec->sampleCount(), 5u);
    }
    // A shorter record time keeps the newest samples.
    Rewinding r(2.0f);
    r.engine.RunFrames(100);
    const glm::vec3 newest = r.recorder->newest()->localPosition;
    r.recorder->SetRecordTime(0.5f);
    r.recorder->StartRewind();
    r.engine.RunFrames(1);
    EXPECT_EQ(r.recorder->capacity(), 25u);
    EXPECT_EQ(r.recorder->sampleCount(), 24u);
    EXPECT_EQ(r.truck.root->transform().localPosition(), newest);
}

}  // namespace
