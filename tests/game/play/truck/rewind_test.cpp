#include <gtest/gtest.h>

#include <memory>

#include "engine/core/engine.h"
#include "engine/physics/collider.h"
#include "engine/physics/rigidbody.h"
#include "engine/rewind/rewind_recorder.h"
#include "engine/ui/graphic.h"
#include "game/play/truck/shoot_3d_manager.h"

using namespace rb;
using namespace rb::game;

namespace {

constexpr float kStep = 0.02f;

// Stands in for the play scene's hook: while the rewind button is held it calls OnStartRewind every
// frame, after release OnStopRewind every frame. Made after the controller, so its per-frame call
// comes after the controller's counter in each frame (the order that lets physics steps run between
// a restart and the counter's next stop).
class RewindButton : public Behaviour {
public:
    Shoot3DManager* manager = nullptr;
    bool held = false;
    bool released = false;
    void Update() override {
        if (held) manager->OnStartRewind();
        if (released) manager->OnStopRewind();
    }
    void Press() {
        held = true;
        released = false;
        manager->isrecord = true;
    }
    void Release() {
        held = false;
        released = true;
        manager->isrecord = false;
    }
};

EngineConfig FiftyFps() {
    EngineConfig c;
    c.clock = std::make_unique<SimulatedClock>(50.0);  // one physics step per frame
    return c;
}

// A truck gliding forward at 5 m/s (0.1 m a step) with a recorder, the controller and the button.
struct RewindWorld {
    Engine engine{FiftyFps()};
    GameObject* truck = nullptr;
    Rigidbody* body = nullptr;
    RewindRecorder* recorder = nullptr;
    Shoot3DManager* manager = nullptr;
    RewindButton* button = nullptr;
    Text* timeLabel = nullptr;
    Text* velocityLabel = nullptr;
    Image* reticle = nullptr;
    std::shared_ptr<const Sprite> aim = std::make_shared<Sprite>(Sprite{"reticle"});
    std::shared_ptr<const Sprite> rewinding = std::make_shared<Sprite>(Sprite{"rewind"});

    explicit RewindWorld(bool keepVelocity = true) {
        Scene& s = engine.activeScene();
        truck = s.CreateObject("Truck");
        truck->AddComponent<BoxCollider>()->SetSize(glm::vec3(2, 1, 4));
        body = truck->AddComponent<Rigidbody>();
        body->SetUseGravity(false);
        body->SetVelocity(glm::vec3(0, 0, 5));
        recorder = truck->AddComponent<RewindRecorder>();
        GameObject* ui = s.CreateObject("PanelRewinder");
        timeLabel = s.CreateObject("RecordTime", &ui->transform())->AddComponent<Text>();
        velocityLabel = s.CreateObject("KeepVelocity", &ui->transform())->AddComponent<Text>();
        reticle = s.CreateObject("Reticle", &ui->transform())->AddComponent<Image>();
        manager = s.CreateObject("shoot3dManager")->AddComponent<Shoot3DManager>();
        manager->m_keep_velocity = keepVelocity;
        manager->m_record_time_label = timeLabel;
        manager->m_keep_velocity_label = velocityLabel;
        manager->m_reticle_img = reticle;
        manager->m_reticle_sprite = aim;
        manager->m_rewind_sprite = rewinding;
        button = s.CreateObject("OnPointerDRewindSystem")->AddComponent<RewindButton>();
        button->manager = manager;
    }
    float z() const { return truck->transform().position().z; }
};

TEST(Shoot3DManager, StartStopsEveryRecorderAndSetsThemUp) {
    for (bool keep : {true, false}) {
        RewindWorld w(keep);
        w.manager->m_record_duration = 3.5f;
        w.engine.Frame();
        EXPECT_TRUE(w.manager->isrecord);
        EXPECT_FALSE(w.manager->m_is_rewinding);
        ASSERT_EQ(w.manager->m_rewinders.size(), 1u);
        EXPECT_EQ(w.recorder->keepVelocity(), keep);
        EXPECT_FLOAT_EQ(w.recorder->recordTime(), 3.5f);
        EXPECT_EQ(w.velocityLabel->text(), keep ? "Keep velocity: yes" : "Keep velocity: no");
        EXPECT_EQ(w.reticle->sprite, w.aim);
        EXPECT_FALSE(w.body->isKinematic());
    }
}

TEST(Shoot3DManager, CounterClimbsToTheDurationWhileRecording) {
    struct Case { int frames; float counter; const char* label; };
    const Case cases[] = {
        {1, 0.02f, "Record Time: 0/5 s"},
        {51, 1.02f, "Record Time: 1/5 s"},
        {185, 3.7f, "Record Time: 3/5 s"},
        {260, 5.0f, "Record Time: 5/5 s"},
        {1000, 5.0f, "Record Time: 5/5 s"},
    };
    for (const Case& c : cases) {
        RewindWorld w;
        w.engine.RunFrames(c.frames);
        EXPECT_NEAR(w.manager->m_time, c.counter, 1e-3) << c.frames;
        EXPECT_EQ(w.timeLabel->text(), c.label) << c.frames;
    }
    RewindWorld w;
    w.manager->m_record_duration = 2.5f;
    w.engine.RunFrames(300);
    EXPECT_EQ(w.timeLabel->text(), "Record Time: 2/2.5 s");
}

// A rewind runs for as long as was recorded since the last checkpoint, at most the duration, and
// the counter falls while it runs.
TEST(Shoot3DManager, RewindLastsAsLongAsTheCounter) {
    struct Case { int recordFrames; float seconds; };
    const Case cases[] = {{150, 3.0f}, {1000, 5.0f}, {25, 0.5f}};
    for (const Case& c : cases) {
        RewindWorld w;
        w.engine.Frame();
        w.manager->SetTime();  // a checkpoint
        w.engine.RunFrames(c.recordFrames);
        w.button->Press();
        w.engine.Frame();  // the button's call starts the rewind at the end of this frame's updates
        ASSERT_TRUE(w.manager->m_is_rewinding);
        EXPECT_EQ(w.reticle->sprite, w.rewinding);
        const double start = w.engine.time().time;
        float previous = w.manager->m_time;
        int frames = 0;
        while (w.manager->m_is_rewinding && frames < 1000) {
            w.engine.Frame();
            ++frames;
            EXPECT_LE(w.manager->m_time, previous) << "the counter never climbs while rewinding";
            previous = w.manager->m_time;
        }
        // About the recorded time: the press frame itself still records, and float steps add one more.
        EXPECT_NEAR(w.engine.time().time - start, c.seconds, 3 * kStep) << c.recordFrames;
        EXPECT_FLOAT_EQ(w.manager->m_time, 0.0f);
        EXPECT_EQ(w.reticle->sprite, w.aim);
    }
}

// The recorder plays the motion backwards, and a held button at a zero counter goes no further:
// the truck never goes back past where it was at the checkpoint.
TEST(Shoot3DManager, HeldRewindTakesTheTruckBackToTheCheckpointAndNoFurther) {
    RewindWorld w;
    w.engine.RunFrames(20);
    w.manager->SetTime();
    const float atCheckpoint = w.z();
    w.engine.RunFrames(100);  // 2 s: 10 m further on
    EXPECT_NEAR(w.z() - atCheckpoint, 10.0f, 0.15f);

    w.button->Press();
    w.engine.Frame();
    float previous = w.z();
    for (int frames = 0; w.manager->m_is_rewinding && frames < 1000; ++frames) {
        w.engine.Frame();
        EXPECT_LE(w.z(), previous + 1e-5f) << "playback runs backwards";
        previous = w.z();
    }
    EXPECT_TRUE(w.body->isKinematic());
    EXPECT_NEAR(w.z(), atCheckpoint, 0.1f + 1e-3f);  // within one step of the checkpoint pose

    // Still held: the play scene keeps asking for a rewind every frame; nothing more is played back.
    const float stopped = w.z();
    w.engine.RunFrames(120);
    EXPECT_FLOAT_EQ(w.z(), stopped);
    EXPECT_FALSE(w.manager->m_is_rewinding);
    EXPECT_TRUE(w.body->isKinematic());
}

TEST(Shoot3DManager, RewindRightAfterACheckpointFreezesAtOnce) {
    RewindWorld w;
    w.engine.RunFrames(30);
    w.manager->SetTime();
    const float here = w.z();
    w.button->Press();
    w.engine.RunFrames(30);
    EXPECT_FALSE(w.manager->m_is_rewinding);
    EXPECT_EQ(w.reticle->sprite, w.aim);
    EXPECT_TRUE(w.body->isKinematic());  // held where the rewind was asked for
    EXPECT_NEAR(w.z(), here, 0.1f + 1e-3f);
}

TEST(Shoot3DManager, ReleaseLeavesTheTruckFrozenWithItsRecordedVelocity) {
    for (bool keep : {true, false}) {
        RewindWorld w(keep);
        w.engine.RunFrames(100);
        w.button->Press();
        w.engine.RunFrames(30);
        ASSERT_TRUE(w.manager->m_is_rewinding);
        w.button->Release();
        w.engine.Frame();
        EXPECT_FALSE(w.manager->m_is_rewinding);
        EXPECT_FALSE(w.recorder->isRewinding());
        EXPECT_TRUE(w.body->isKinematic());
        const float frozen = w.z();
        const float counter = w.manager->m_time;
        w.engine.RunFrames(50);
        EXPECT_FLOAT_EQ(w.z(), frozen);
        EXPECT_FLOAT_EQ(w.manager->m_time, counter);  // the counter is frozen while isrecord is clear

        // "IsRecord": physics drives the truck again, with the recorded velocity when kept.
        w.manager->isrecord = true;
        w.body->SetKinematic(false);
        EXPECT_NEAR(w.body->velocity().z, keep ? 5.0f : 0.0f, 1e-3) << keep;
        w.engine.RunFrames(10);
        EXPECT_GT(w.manager->m_time, counter);
    }
}

TEST(Shoot3DManager, RecordersThatAppearLaterAreNotRewound) {
    RewindWorld w;
    w.engine.Frame();
    GameObject* late = w.engine.activeScene().CreateObject("LateTruck");
    late->transform().SetPosition(glm::vec3(10, 0, 0));
    late->AddComponent<BoxCollider>();
    auto* lateBody = late->AddComponent<Rigidbody>();
    lateBody->SetUseGravity(false);
    lateBody->SetVelocity(glm::vec3(0, 0, 5));
    auto* lateRecorder = late->AddComponent<RewindRecorder>();
    w.engine.RunFrames(100);
    w.button->Press();
    w.engine.RunFrames(20);
    EXPECT_TRUE(w.recorder->isRewinding());
    EXPECT_FALSE(lateRecorder->isRewinding());
    EXPECT_FALSE(lateBody->isKinematic());
}

TEST(Shoot3DManager, MissingLabelsAndImageAreSkipped) {
    Engine engine{FiftyFps()};
    auto* m = engine.activeScene().CreateObject("shoot3dManager")->AddComponent<Shoot3DManager>();
    engine.RunFrames(10);
    m->OnStartRewind();
    engine.RunFrames(10);
    m->OnStopRewind();
    m->KeepVelocity(false);
    m->RecordDuration(2.0f);
    EXPECT_FLOAT_EQ(m->m_record_duration, 2.0f);
}

}  // namespace
