/*
 * Drives the engine frame by frame and checks the rules game code relies on: lifecycle order,
 * removal, coroutines, delayed calls, scene loading, look-ups, copying, random numbers, time and
 * system order. Small behaviours write to a shared log or count their calls, and the tests compare
 * these records with exact expectations. Scenes are either registered as builder functions and
 * started, or objects go straight into the active scene. The expected counts rest on a frame of
 * 1/60 s and a physics step of 0.02 s. Logs and captured variables are declared where they outlive
 * the engine or routine that uses them.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/engine.h"

using namespace rb;

namespace {

// Records every lifecycle call in one shared log, so tests can check the order across objects.
struct Log {
    std::vector<std::string> lines;
    void Add(const std::string& s) { lines.push_back(s); }
    // Matches whole lines only, so "a.Start" doesn't count a line that merely contains it. Each
    // comparison adds 0 or 1.
    int Count(const std::string& s) const {
        int n = 0;
        for (auto& l : lines) n += l == s;
        return n;
    }
};

// Overrides each lifecycle hook to write "id.Hook" to the log, so one comparison of lines checks
// both which calls came and in what order.
class Probe : public Behaviour {
public:
    Log* log = nullptr;
    std::string id;
    void Say(const char* what) {
        // The pointer is set only after AddComponent has returned. A hook that runs before that
        // goes unrecorded instead of reading a null log.
        if (log) log->Add(id + "." + what);
    }
    void Awake() override { Say("Awake"); }
    void OnEnable() override { Say("OnEnable"); }
    void Start() override { Say("Start"); }
    void Update() override { Say("Update"); }
    void LateUpdate() override { Say("LateUpdate"); }
    void FixedUpdate() override { Say("FixedUpdate"); }
    void OnDisable() override { Say("OnDisable"); }
    void OnDestroy() override { Say("OnDestroy"); }
};

// Fills in the log and id after the component exists. Tests that expect "Awake" in the log use
// this inside a scene builder, where awakening waits until the builder is done.
Probe* AddProbe(GameObject* g, Log& log, std::string id) {
    auto* p = g->AddComponent<Probe>();
    p->log = &log;
    p->id = std::move(id);
    return p;
}

// Carries the routines the tests start. Their progress is visible from outside through `done` and
// `ticks`.
struct Counter : public Behaviour {
    int ticks = 0;
    int realTicks = 0;
    bool done = false;
    Routine GameWait(double s) {
        co_await WaitForSeconds{s};
        done = true;
    }
    Routine RealWait(double s) {
        co_await WaitForSecondsRealtime{s};
        done = true;
    }
    // Has no end of its own: it stops only by StopRoutine, StopAllRoutines or removal. It waits
    // before it counts, so `ticks` is still 0 right after the start, then gains one per frame for
    // each running copy.
    Routine Ticker() {
        for (;;) {
            co_await NextFrame{};
            ++ticks;
        }
    }
};

TEST(Lifecycle, OrderOfCallsAcrossAFrame) {
    Log log;  // outlives the engine, which calls OnDestroy when it goes
    Engine engine;
    engine.RegisterScene(0, "A", [&](Scene& s) { AddProbe(s.CreateObject("a"), log, "a"); });
    engine.StartScene(0);
    // StartScene awakens and enables but doesn't call Start; that waits for the first frame.
    EXPECT_EQ(log.lines, (std::vector<std::string>{"a.Awake", "a.OnEnable"}));
    log.lines.clear();
    // 60 fps: a physics step (0.02 s) falls in the second frame, not the first.
    engine.Frame();
    EXPECT_EQ(log.lines, (std::vector<std::string>{"a.Start", "a.Update", "a.LateUpdate"}));
    log.lines.clear();
    // After one frame 0.0167 s have passed, less than a step of 0.02 s. The second brings 0.0333
    // s, so one step runs, ahead of Update, and 0.0133 s carry over.
    engine.Frame();
    EXPECT_EQ(log.lines, (std::vector<std::string>{"a.FixedUpdate", "a.Update", "a.LateUpdate"}));
}

TEST(Lifecycle, InactiveObjectsGetNothingUntilActivated) {
    Log log;  // outlives the engine, which calls OnDestroy when it goes
    Engine engine;
    GameObject* child = nullptr;
    engine.RegisterScene(0, "A", [&](Scene& s) {
        GameObject* parent = s.CreateObject("parent");
        // The parent is switched off while the scene is still being built, so the child has no
        // active moment in which it could awaken.
        parent->SetActive(false);
        child = s.CreateObject("child", &parent->transform());
        AddProbe(child, log, "c");
    });
    engine.StartScene(0);
    engine.RunFrames(3);
    // Being inactive holds back Awake as well, not just the calls made in each frame.
    EXPECT_TRUE(log.lines.empty());
    EXPECT_FALSE(child->activeInHierarchy());

    engine.Find("parent")->SetActive(true);  // immediate
    EXPECT_EQ(log.lines, (std::vector<std::string>{"c.Awake", "c.OnEnable"}));
    // An off and on again must repeat OnEnable and OnDisable but not Awake, which comes once in an
    // object's life.
    engine.Find("parent")->SetActive(false);
    engine.Find("parent")->SetActive(true);
    EXPECT_EQ(log.Count("c.Awake"), 1);
    EXPECT_EQ(log.Count("c.OnEnable"), 2);
    EXPECT_EQ(log.Count("c.OnDisable"), 1);
    // Start is still owed although the object was activated twice between frames. It comes with
    // the next frame, and once only.
    engine.Frame();
    EXPECT_EQ(log.Count("c.Start"), 1);
}

TEST(Lifecycle, DisabledBehaviourIsAwokenButNotEnabled) {
    Log log;  // outlives the engine, which calls OnDestroy when it goes
    Engine engine;
    Probe* p = nullptr;
    engine.RegisterScene(0, "A", [&](Scene& s) {
        p = AddProbe(s.CreateObject("a"), log, "a");
        // Disabling the behaviour is different from deactivating its object: Awake still runs,
        // while OnEnable, Start and the updates wait for SetEnabled(true).
        p->SetEnabled(false);
    });
    engine.StartScene(0);
    engine.RunFrames(2);
    EXPECT_EQ(log.lines, (std::vector<std::string>{"a.Awake"}));
    p->SetEnabled(true);
    // Three frames make 0.05 s, enough for steps at 0.02 and 0.04 s. The first fell in frame two
    // while the behaviour was disabled; the second falls here, after Start.
    engine.Frame();  // the third frame at 60 fps holds a physics step
    EXPECT_EQ(log.lines,
              (std::vector<std::string>{"a.Awake", "a.OnEnable", "a.Start", "a.FixedUpdate", "a.Update", "a.LateUpdate"}));
}

TEST(Removal, TakesEffectAtEndOfFrameAndHandlesReadNull) {
    Log log;  // outlives the engine, which calls OnDestroy when it goes
    Engine engine;
    engine.RegisterScene(0, "A", [&](Scene& s) {
        GameObject* g = s.CreateObject("victim");
        AddProbe(g, log, "v");
        s.CreateObject("kid", &g->transform());
    });
    engine.StartScene(0);
    engine.Frame();
    // A Ref tests false once its object is gone, while a raw pointer kept across the removal would
    // dangle. That is why the checks after the frame go through handles.
    Ref<GameObject> victim = engine.Find("victim");
    Ref<GameObject> kid = engine.Find("kid");
    Ref<Probe> probe = victim->GetComponent<Probe>();
    // Only the parent is queued, yet the child and the component must go with it.
    engine.Destroy(victim.get());
    EXPECT_TRUE(victim);  // still there until the end of the frame
    EXPECT_TRUE(victim->IsPendingRemoval());
    engine.Frame();
    EXPECT_FALSE(victim);
    EXPECT_FALSE(kid);
    EXPECT_FALSE(probe);
    EXPECT_EQ(engine.Find("victim"), nullptr);
    EXPECT_EQ(log.Count("v.OnDisable"), 1);
    EXPECT_EQ(log.Count("v.OnDestroy"), 1);
    // A removed object's behaviours get no more calls.
    const size_t before = log.lines.size();
    engine.RunFrames(3);
    EXPECT_EQ(log.lines.size(), before);
}

TEST(Removal, RemovingAComponentKeepsTheObject) {
    Log log;  // outlives the engine, which calls OnDestroy when it goes
    Engine engine;
    engine.RegisterScene(0, "A", [&](Scene& s) { AddProbe(s.CreateObject("a"), log, "a"); });
    engine.StartScene(0);
    // The raw pointer may be used after the frame, because only the component is removed and its
    // object stays.
    GameObject* a = engine.Find("a");
    engine.Destroy(a->GetComponent<Probe>());
    engine.Frame();
    EXPECT_EQ(a->GetComponent<Probe>(), nullptr);
    EXPECT_TRUE(Ref<GameObject>(a));
    EXPECT_EQ(log.Count("a.OnDestroy"), 1);
}

TEST(Routines, StartRunsToFirstWaitAtOnce) {
    Engine engine;
    engine.StartScene(-1);  // no such scene: reported, the empty scene stays
    Scene& s = engine.activeScene();
    auto* c = s.CreateObject("c")->AddComponent<Counter>();
    std::vector<int> steps;
    // The coroutine reaches its captures through this lambda object and doesn't hold a copy of
    // them. The lambda therefore needs a name and has to live until the routine ends.
    auto routine = [&]() -> Routine {
        steps.push_back(1);
        co_await NextFrame{};
        steps.push_back(2);
    };
    // StartRoutine itself runs the body up to the first co_await, so step 1 is recorded before any
    // frame.
    c->StartRoutine(routine());
    EXPECT_EQ(steps, std::vector<int>{1});
    engine.Frame();
    EXPECT_EQ(steps, (std::vector<int>{1, 2}));
}

TEST(Routines, OneSecondWaitAtSixtyFpsIsSixtyFrames) {
    for (bool real : {false, true}) {
        // A new engine for each round starts both clocks afresh, so the second wait doesn't depend
        // on the first.
        Engine engine;
        auto* c = engine.activeScene().CreateObject("c")->AddComponent<Counter>();
        c->StartRoutine(real ? c->RealWait(1.0) : c->GameWait(1.0));
        // 59 frames make 0.983 s, just short of the wait. The next one completes the second, which
        // pins the wake-up to a single frame.
        engine.RunFrames(59);
        EXPECT_FALSE(c->done) << (real ? "real" : "game");
        engine.Frame();
        EXPECT_TRUE(c->done) << (real ? "real" : "game");
    }
}

TEST(Routines, GameWaitStandsStillUnderTinyTimeScaleWhileRealWaitRuns) {
    Engine engine;
    Scene& s = engine.activeScene();
    auto* game = s.CreateObject("g")->AddComponent<Counter>();
    auto* real = s.CreateObject("r")->AddComponent<Counter>();
    // At this scale a real second moves game time by only 0.00001 s, so the two waits, started
    // together, come apart.
    Time::SetTimeScale(0.00001);
    game->StartRoutine(game->GameWait(1.0));
    real->StartRoutine(real->RealWait(1.0));
    engine.RunFor(1.0);
    EXPECT_TRUE(real->done);
    EXPECT_FALSE(game->done);
    // And physics practically stops: no fixed step in that second.
    EXPECT_NEAR(engine.time().fixedTime, 0.0, 1e-12);
    // The scale is set through a static function, not on this engine object. Back at 1, the next
    // second carries game time past the 1 s that the waiting routine needs.
    Time::SetTimeScale(1.0);
    engine.RunFor(1.0);
    EXPECT_TRUE(game->done);
}

TEST(Routines, EndWithRemovalNotWithDeactivation) {
    Engine engine;
    Scene& s = engine.activeScene();
    GameObject* g = s.CreateObject("g");
    auto* c = g->AddComponent<Counter>();
    // Starting gives no tick; the two frames that follow give two.
    c->StartRoutine(c->Ticker());
    engine.RunFrames(2);
    EXPECT_EQ(c->ticks, 2);
    g->SetActive(false);
    engine.RunFrames(2);
    EXPECT_EQ(c->ticks, 4);  // deactivated objects' routines keep running
    engine.Destroy(g);
    engine.Frame();  // removal at the end of this frame; the routine ran once more in it
    // Removing the object has to end its routines too, since the coroutine would otherwise resume
    // with a `this` that is gone.
    EXPECT_EQ(engine.runningRoutineCount(), 0u);
    engine.RunFrames(3);  // and never resumes (ASan would see a resumed routine touch freed memory)
}

TEST(Routines, StopAllOfOneBehaviourLeavesOthersRunning) {
    Engine engine;
    Scene& s = engine.activeScene();
    GameObject* g = s.CreateObject("g");
    auto* a = g->AddComponent<Counter>();
    auto* b = g->AddComponent<Counter>();
    a->StartRoutine(a->Ticker());
    // Two tickers on one behaviour share one counter, so the single frame before the stop leaves
    // a->ticks at 2.
    a->StartRoutine(a->Ticker());
    RoutineHandle bh = b->StartRoutine(b->Ticker());
    engine.Frame();
    a->StopAllRoutines();
    engine.RunFrames(3);
    EXPECT_EQ(a->ticks, 2);
    // One frame before the stop and three after it make four: stopping all of a's routines leaves
    // b alone, although both sit on the same object.
    EXPECT_EQ(b->ticks, 4);
    EXPECT_FALSE(bh.Done());
    // Stops one routine by its handle. The handle stays usable afterwards and reports Done, and
    // the counter stays at 4 through the next frame.
    b->StopRoutine(bh);
    engine.Frame();
    EXPECT_TRUE(bh.Done());
    EXPECT_EQ(b->ticks, 4);
}

TEST(Routines, WaitUntilIsTestedOncePerFrameAndAwaitingARoutineWaitsForIt) {
    Engine engine;
    auto* c = engine.activeScene().CreateObject("c")->AddComponent<Counter>();
    int tests = 0;
    bool flag = false;
    bool after = false;
    auto inner = [&]() -> Routine {
        // The condition counts its own calls, which makes any extra test in a frame visible. Five
        // frames give exactly five, so starting the routine doesn't test it.
        co_await WaitUntil{[&] {
            ++tests;
            return flag;
        }};
    };
    auto outer = [&]() -> Routine {
        // Starting the inner routine returns a handle, and awaiting it holds this one until the
        // inner has ended.
        co_await c->StartRoutine(inner());
        after = true;
    };
    c->StartRoutine(outer());
    engine.RunFrames(5);
    EXPECT_EQ(tests, 5);
    flag = true;
    // Two frames leave room for the inner routine to end in one and the outer to resume in the
    // next, without fixing which frame it is.
    engine.RunFrames(2);
    EXPECT_TRUE(after);
}

TEST(Routines, ExceptionIsReportedAndTheFrameGoesOn) {
    Engine engine;
    std::vector<std::string> errors;
    engine.SetErrorHandler([&](const std::string& where, const std::string& what) { errors.push_back(where + ": " + what); });
    auto* c = engine.activeScene().CreateObject("c")->AddComponent<Counter>();
    auto bad = [&]() -> Routine {
        co_await NextFrame{};
        // Thrown in the first frame, when the engine resumes the routine, so the exception comes
        // up inside the frame and not from StartRoutine.
        throw std::runtime_error("boom");
    };
    c->StartRoutine(bad());
    // Started after the failing routine, so its three ticks show that the exception didn't cut the
    // frame short for what follows.
    c->StartRoutine(c->Ticker());
    engine.RunFrames(3);
    // Exactly one error over three frames means the failed routine isn't resumed again. ASSERT
    // stops the test here if the list is empty, since the next line reads its first entry.
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("boom"), std::string::npos);
    EXPECT_EQ(c->ticks, 3);
}

TEST(DelayedCalls, FireAfterGameSecondsAndCancelByName) {
    Engine engine;
    auto* c = engine.activeScene().CreateObject("c")->AddComponent<Counter>();
    int fired = 0, cancelled = 0, repeats = 0;
    c->Invoke("Fire", 0.5, [&] { ++fired; });
    c->Invoke("Never", 0.5, [&] { ++cancelled; });
    // The first 0.25 is the delay before the first call, the second the gap between calls. It
    // fires twice by 0.5 s and six times by 1.5 s.
    c->InvokeRepeating("Tick", 0.25, 0.25, [&] { ++repeats; });
    EXPECT_TRUE(c->IsInvoking("Never"));
    c->CancelInvoke("Never");
    EXPECT_FALSE(c->IsInvoking("Never"));
    // 29 frames make 0.483 s, just short of the 0.5 s delay; the thirtieth reaches it.
    engine.RunFrames(29);
    EXPECT_EQ(fired, 0);
    engine.Frame();
    EXPECT_EQ(fired, 1);
    EXPECT_EQ(repeats, 2);
    engine.RunFor(1.0);
    EXPECT_EQ(fired, 1);
    EXPECT_EQ(cancelled, 0);
    EXPECT_EQ(repeats, 6);
}

// Keeps one instance across scene loads. The first to awaken stores itself and moves to the
// persistent scene; a later one finds the pointer taken and queues its own object for removal.
struct Singleton : public Behaviour {
    static inline Singleton* instance = nullptr;
    void Awake() override {
        if (instance && instance != this) {
            Engine::Current().Destroy(&gameObject());
            // Leaves before the assignment below, so a duplicate can't take the survivor's place
            // in the short time until it is removed.
            return;
        }
        instance = this;
        Engine::Current().KeepAcrossLoads(gameObject());
    }
    void OnDestroy() override {
        // A duplicate is destroyed too. Without this check its OnDestroy would clear the pointer
        // to the survivor, and the next load would let in a second one.
        if (instance == this) instance = nullptr;
    }
};

TEST(Scenes, LoadReplacesAtEndOfFrameAndKeepsOneSurvivor) {
    // The static pointer belongs to the process, not to an engine, so it is cleared before the
    // first scene awakens.
    Singleton::instance = nullptr;
    Engine engine;
    int builds = 0;
    engine.RegisterScene(0, "ConsentScene", [&](Scene& s) {
        ++builds;
        // Both scenes build this object, so each load after the first creates a duplicate that has
        // to remove itself.
        s.CreateObject("AdsManager")->AddComponent<Singleton>();
        s.CreateObject("Panel");
    });
    engine.RegisterScene(1, "MainScene", [&](Scene& s) {
        ++builds;
        s.CreateObject("AdsManager")->AddComponent<Singleton>();
        s.CreateObject("Menu");
    });
    engine.StartScene(0);
    engine.Frame();
    engine.LoadScene("MainScene");
    engine.Frame();  // the load happens at the end of this frame
    EXPECT_EQ(engine.activeScene().name(), "MainScene");
    EXPECT_EQ(engine.activeScene().buildIndex(), 1);
    engine.LoadScene(0);
    engine.Frame();
    // Loading the scene that is already active builds it anew, which makes four builds: 0, 1, 0
    // and 0.
    engine.LoadScene(0);
    engine.Frame();
    // One more frame gives the duplicate from the last load a frame end at which its queued
    // removal takes effect.
    engine.Frame();
    EXPECT_EQ(builds, 4);
    EXPECT_EQ(engine.FindObjectsOfType<Singleton>(true).size(), 1u);
    EXPECT_NE(engine.Find("Panel"), nullptr);
    EXPECT_EQ(engine.Find("Menu"), nullptr);
    // The survivor belongs to the persistent scene, which is why replacing the active one doesn't
    // remove it.
    EXPECT_EQ(&engine.Find("AdsManager")->scene(), &engine.persistentScene());
    EXPECT_EQ(engine.SceneIndexOf("MainScene"), 1);
    // A string of digits is also accepted and read as the build index; a name that isn't
    // registered gives -1.
    EXPECT_EQ(engine.SceneIndexOf("1"), 1);
    EXPECT_EQ(engine.SceneIndexOf("Nowhere"), -1);
}

TEST(Scenes, FindCoversInactiveAndPrefersActive) {
    Engine engine;
    Scene& s = engine.activeScene();
    // The inactive object is made first on purpose. If Find went by creation order alone, it would
    // return this one.
    GameObject* off = s.CreateObject("Dup");
    off->SetActive(false);
    GameObject* on = s.CreateObject("Dup");
    off->SetTag("Coin");
    on->SetTag("Coin");
    EXPECT_EQ(engine.Find("Dup"), on);
    on->SetActive(false);
    // With no active match left, Find falls back to inactive objects in creation order. The tag
    // look-up on the next line has no such fallback and returns null.
    EXPECT_EQ(engine.Find("Dup"), off);
    EXPECT_EQ(engine.FindWithTag("Coin"), nullptr);
    off->SetActive(true);
    EXPECT_EQ(engine.FindObjectsWithTag("Coin"), std::vector<GameObject*>{off});
}

// The scenes keep look-up lists by name, tag and type; after any mix of changes, every look-up must
// answer what a walk over the scenes' objects in order would.
namespace lookup {
struct Part : Component {};
struct Wheel : Part {};  // found as a Part too
struct Motor : Behaviour {};

// The reference answer for type look-ups: active scene before persistent, objects in their order,
// components in theirs. Objects queued for removal are left out even when inactive ones are
// wanted.
template <class T>
std::vector<T*> Walk(Engine& e, bool includeInactive) {
    std::vector<T*> out;
    for (Scene* s : {&e.activeScene(), &e.persistentScene()})
        for (const auto& o : s->objects())
            if (!o->IsPendingRemoval() && (includeInactive || o->activeInHierarchy()))
                for (T* c : o->GetComponents<T>()) out.push_back(c);
    return out;
}

// Two passes, so an active match in the persistent scene beats an inactive one in the active
// scene. Unlike the type and tag walks, this one doesn't skip objects queued for removal.
GameObject* WalkByName(Engine& e, const std::string& name) {
    for (Scene* s : {&e.activeScene(), &e.persistentScene()})
        for (const auto& o : s->objects())
            if (o->name() == name && o->activeInHierarchy()) return o.get();
    for (Scene* s : {&e.activeScene(), &e.persistentScene()})
        for (const auto& o : s->objects())
            if (o->name() == name) return o.get();
    return nullptr;
}

// Tags are stricter than names: the object must be active in the hierarchy and not queued for
// removal, with no second pass.
std::vector<GameObject*> WalkByTag(Engine& e, const std::string& tag) {
    std::vector<GameObject*> out;
    for (Scene* s : {&e.activeScene(), &e.persistentScene()})
        for (const auto& o : s->objects())
            if (o->CompareTag(tag) && o->activeInHierarchy() && !o->IsPendingRemoval()) out.push_back(o.get());
    return out;
}
}  // namespace lookup

TEST(Scenes, LookUpsMatchAWalkOverTheObjectsAfterAnyChanges) {
    using namespace lookup;
    // Copies get "(Clone)" added to their name, so having "a(Clone)" in the list lets renamed
    // objects collide with real copies.
    const std::vector<std::string> names = {"a", "b", "c", "a(Clone)"}, tags = {"Untagged", "Coin", "Goal"};
    // The seed fixes the random draws, and most checks print seed and step on failure, so a
    // failing run can be found again.
    for (uint32_t seed = 1; seed <= 20; ++seed) {
        Engine engine;
        uint32_t state = seed;
        auto next = [&](uint32_t n) {
            // Unsigned arithmetic wraps at 2^32, which this generator relies on. The shift drops
            // the low bits, as they repeat after short cycles. `n` must not be 0.
            state = state * 1664525u + 1013904223u;
            return (state >> 8) % n;
        };
        auto anyObject = [&]() -> GameObject* {
            std::vector<GameObject*> all;
            for (Scene* s : {&engine.activeScene(), &engine.persistentScene()})
                for (const auto& o : s->objects())
                    if (!o->IsPendingRemoval()) all.push_back(o.get());
            // The empty case is answered before drawing, because next(0) would divide by zero.
            return all.empty() ? nullptr : all[next(static_cast<uint32_t>(all.size()))];
        };
        for (int step = 0; step < 300; ++step) {
            GameObject* g = anyObject();
            // With no object left, next(1) can only give 0, so the switch creates one and the
            // other cases may use `g` without a null check.
            switch (next(g ? 11 : 1)) {
                case 0: engine.activeScene().CreateObject(names[next(3)], g && next(2) ? &g->transform() : nullptr); break;
                case 1: g->SetName(names[next(4)]); break;
                case 2: g->SetTag(tags[next(3)]); break;
                case 3: next(2) ? (void)g->AddComponent<Wheel>() : (void)g->AddComponent<Part>(); break;
                case 4: g->AddComponent<Motor>(); break;
                case 5:
                    // This may also pick a Wheel, since it derives from Part. Its removal must
                    // then show in both type look-ups.
                    if (auto* p = g->GetComponent<Part>()) engine.Destroy(p);
                    break;
                case 6: engine.Destroy(g); break;
                case 7: g->SetActive(!g->activeSelf()); break;
                case 8:  // copies whole trees, so the count is held down
                    // The size is checked before copying, so one large tree may still carry the
                    // scene past 60; after that, copying pauses until removals bring it down.
                    if (engine.activeScene().objects().size() < 60) g->scene().Instantiate(*g);
                    break;
                case 9:
                    // Only root objects of the active scene are moved. The others keep their place
                    // and the step changes nothing.
                    if (&g->scene() == &engine.activeScene() && !g->transform().parent()) engine.KeepAcrossLoads(*g);
                    break;
                // Running a frame carries out the queued removals, so the look-ups are checked
                // both while objects are pending and after they are gone.
                default: engine.Frame(); break;
            }
            for (bool inactive : {false, true}) {
                // Comparing whole vectors checks the order as well as the contents, so a list that
                // holds the right objects in another order fails too.
                ASSERT_EQ(engine.FindObjectsOfType<Part>(inactive), Walk<Part>(engine, inactive)) << seed << "/" << step;
                ASSERT_EQ(engine.FindObjectsOfType<Wheel>(inactive), Walk<Wheel>(engine, inactive)) << seed << "/" << step;
                const auto motors = Walk<Motor>(engine, inactive);
                // The single look-up must give the first element of the walk, not just any match.
                ASSERT_EQ(engine.FindObjectOfType<Motor>(inactive), motors.empty() ? nullptr : motors.front());
            }
            for (const std::string& n : names) ASSERT_EQ(engine.Find(n), WalkByName(engine, n)) << seed << "/" << step;
            for (const std::string& t : tags) {
                const auto tagged = WalkByTag(engine, t);
                ASSERT_EQ(engine.FindObjectsWithTag(t), tagged) << seed << "/" << step;
                ASSERT_EQ(engine.FindWithTag(t), tagged.empty() ? nullptr : tagged.front());
            }
        }
    }
}

// Look-ups are remembered between frames; each change they depend on must show in the next one.
TEST(Scenes, LookUpsSeeEveryChangeSinceTheLastOne) {
    Engine engine;
    Scene& s = engine.activeScene();
    GameObject* parent = s.CreateObject("Parent");
    GameObject* a = s.CreateObject("A", &parent->transform());
    a->SetTag("Goal");
    EXPECT_EQ(engine.Find("A"), a);
    EXPECT_EQ(engine.FindWithTag("Goal"), a);
    // Asks while there is no Counter, so that an empty answer could be remembered. Adding one
    // below must replace it.
    EXPECT_EQ(engine.FindObjectOfType<Counter>(), nullptr);

    a->SetName("B");
    EXPECT_EQ(engine.Find("A"), nullptr);
    EXPECT_EQ(engine.Find("B"), a);
    a->SetTag("Other");
    EXPECT_EQ(engine.FindWithTag("Goal"), nullptr);
    a->SetTag("Goal");
    parent->SetActive(false);  // a parent switched off hides the child from tag look-ups
    EXPECT_EQ(engine.FindWithTag("Goal"), nullptr);
    EXPECT_EQ(engine.Find("B"), a);  // name look-ups include inactive objects
    parent->SetActive(true);
    EXPECT_EQ(engine.FindWithTag("Goal"), a);

    auto* first = a->AddComponent<Counter>();
    EXPECT_EQ(engine.FindObjectOfType<Counter>(), first);
    GameObject* later = s.CreateObject("Later");
    later->SetTag("Goal");
    // Sits on an object made after `a`, so it comes second in the list, in the order of the
    // objects.
    auto* second = later->AddComponent<Counter>();
    EXPECT_EQ(engine.FindObjectsOfType<Counter>(), (std::vector<Counter*>{first, second}));
    first->SetEnabled(false);  // disabled components are still found
    EXPECT_EQ(engine.FindObjectOfType<Counter>(), first);
    // After leaving its parent, `a` must no longer follow the parent's active state, so the
    // look-up has to use the new hierarchy.
    a->transform().SetParent(nullptr);
    parent->SetActive(false);  // no longer its parent: a stays found
    EXPECT_EQ(engine.FindWithTag("Goal"), a);

    engine.Destroy(a);  // queued: tag and type look-ups leave it out at once
    EXPECT_EQ(engine.FindWithTag("Goal"), later);
    EXPECT_EQ(engine.FindObjectOfType<Counter>(), second);
    // From here on `a` and `first` point to removed objects, and the checks below no longer use
    // them.
    engine.Frame();
    EXPECT_EQ(engine.Find("B"), nullptr);
    EXPECT_EQ(engine.FindObjectsOfType<Counter>(), std::vector<Counter*>{second});
    engine.Destroy(second);
    engine.Frame();
    EXPECT_EQ(engine.FindObjectOfType<Counter>(), nullptr);
}

// The frame visits only the behaviours that are live while nothing is switched; what a call
// switches on or off still counts in the same walk, in order.
struct Switcher : public Behaviour {
    Log* log = nullptr;
    std::string id;
    GameObject* target = nullptr;
    bool on = true;
    int frame = 0;
    void Update() override {
        log->Add(id + ".Update");
        // `frame` advances only while there is a target, because && stops at a null pointer. The
        // switch is thrown once, when the count is exactly 3.
        if (target && ++frame == 3) target->SetActive(on);
    }
};

TEST(Lifecycle, WhatACallSwitchesCountsInTheSameWalk) {
    Log log;
    Engine engine;
    Scene& s = engine.activeScene();
    // Returns the object so that it can become a target. Creation order is also the order of the
    // walk, so the sequence of add calls below is part of the test.
    auto add = [&](const std::string& id, GameObject* target = nullptr, bool on = true) {
        auto* w = s.CreateObject(id)->AddComponent<Switcher>();
        w->log = &log;
        w->id = id;
        w->target = target;
        w->on = on;
        return &w->gameObject();
    };
    GameObject* before = add("before");  // ahead of the switchers in the walk
    GameObject* on = add("on");          // switches "after" back on in its third frame
    GameObject* after = add("after");
    // Set afterwards, since "after" doesn't exist yet when "on" is made. It must happen before the
    // first frame, or the count to 3 would start late.
    on->GetComponent<Switcher>()->target = after;
    add("off", before, false);           // switches "before" off in its third frame
    // Both counters now stand at 2, so the next frame is the one in which both switches are
    // thrown.
    engine.RunFrames(2);                 // every one has started and updated twice
    after->SetActive(false);             // between frames
    log.lines.clear();
    engine.Frame();  // "after" is switched on before its turn comes, "before" off after its own
    EXPECT_EQ(log.lines, (std::vector<std::string>{"before.Update", "on.Update", "after.Update", "off.Update"}));
    log.lines.clear();
    // "before" had already had its turn when it was switched off, so this is the first frame
    // without it.
    engine.Frame();
    EXPECT_EQ(log.lines, (std::vector<std::string>{"on.Update", "after.Update", "off.Update"}));
    log.lines.clear();
    engine.RunFrames(3);  // nothing switches: the same three every frame
    EXPECT_EQ(log.lines.size(), 9u);
    EXPECT_EQ(log.Count("before.Update"), 0);
    // Once back on, it returns to its old first place in the walk and isn't added at the end.
    before->SetActive(true);  // between frames
    log.lines.clear();
    engine.Frame();
    EXPECT_EQ(log.lines, (std::vector<std::string>{"before.Update", "on.Update", "after.Update", "off.Update"}));
}

struct Payload : public Behaviour {
    int value = 0;
    int awoken = 0;
    void Awake() override { ++awoken; }
};

TEST(Objects, InstantiateCopiesChildrenAndComponents) {
    Engine engine;
    Scene& s = engine.activeScene();
    GameObject* proto = s.CreateObject("Hurdle");
    proto->SetTag("Hurdle");
    // The values 7 and 9 differ, so a mix-up between the root's and the child's component would
    // show.
    proto->AddComponent<Payload>()->value = 7;
    GameObject* child = s.CreateObject("Part", &proto->transform());
    child->transform().SetLocalPosition({0, 2, 0});
    child->AddComponent<Payload>()->value = 9;
    // The quaternion takes w first, so (1, 0, 0, 0) means no rotation, and the position check
    // below depends on the offsets alone.
    GameObject* copy = s.Instantiate(*proto, {10, 0, 0}, glm::quat(1, 0, 0, 0));
    EXPECT_EQ(copy->name(), "Hurdle(Clone)");
    EXPECT_EQ(copy->tag(), "Hurdle");
    EXPECT_EQ(copy->GetComponent<Payload>()->value, 7);
    // The copy takes over the field values, this counter included, and then awakens once itself:
    // if the prototype stands at 1, the copy reads 2.
    EXPECT_EQ(copy->GetComponent<Payload>()->awoken, proto->GetComponent<Payload>()->awoken + 1);  // its own Awake
    // Found under its plain name: "(Clone)" is added to the root of the copy, not to its children.
    Transform* part = copy->transform().Find("Part");
    ASSERT_NE(part, nullptr);
    EXPECT_EQ(part->gameObject().GetComponent<Payload>()->value, 9);
    // The child keeps its local offset (0, 2, 0) under a root at (10, 0, 0), which puts it at (10,
    // 2, 0) in the world.
    EXPECT_NEAR(part->position().x, 10.0f, 1e-5f);
    EXPECT_NEAR(part->position().y, 2.0f, 1e-5f);
    EXPECT_NE(part->gameObject().GetComponent<Payload>(), child->GetComponent<Payload>());
    // The count includes the component on the root itself, so the root and one child make 2.
    EXPECT_EQ(copy->GetComponentsInChildren<Payload>().size(), 2u);
}

TEST(Objects, ExceptionInABehaviourIsReportedAndOthersRun) {
    struct Thrower : Behaviour {
        void Update() override { throw std::runtime_error("bad update"); }
    };
    Engine engine;
    int errors = 0;
    engine.SetErrorHandler([&](const std::string&, const std::string&) { ++errors; });
    Scene& s = engine.activeScene();
    s.CreateObject("t")->AddComponent<Thrower>();
    auto* c = s.CreateObject("c")->AddComponent<Counter>();
    c->StartRoutine(c->Ticker());
    engine.RunFrames(2);
    // Two frames give two errors, so a behaviour that throws isn't switched off but is called
    // again in the next frame.
    EXPECT_EQ(errors, 2);
    EXPECT_EQ(c->ticks, 2);
}

TEST(RandomNumbers, SeededAndInRange) {
    RandomSource a(42), b(42), c(43);
    bool differs = false;
    for (int i = 0; i < 1000; ++i) {
        // Whole numbers exclude the upper end, as the checks below show: 0 to 9 may come, 10 may
        // not. The float range allows both ends.
        const int x = a.Range(0, 10);
        EXPECT_EQ(x, b.Range(0, 10));
        differs = differs || x != c.Range(0, 10);
        EXPECT_GE(x, 0);
        EXPECT_LT(x, 10);
        const float f = a.Range(-1.0f, 1.0f);
        // The result isn't needed, but the draw is: `a` has just drawn a float, and without a
        // matching one `b` would fall out of step in the next round.
        b.Range(-1.0f, 1.0f);
        EXPECT_GE(f, -1.0f);
        EXPECT_LE(f, 1.0f);
    }
    EXPECT_TRUE(differs);
    // An empty or reversed range gives the first argument back, so callers may pass one.
    EXPECT_EQ(a.Range(5, 5), 5);
    EXPECT_EQ(a.Range(5, 3), 5);
}

TEST(TimeState, FixedStepsFollowScaledTime) {
    Engine engine;
    engine.RunFor(1.0);
    EXPECT_EQ(engine.time().frameCount, 60);
    EXPECT_NEAR(engine.time().fixedTime, 1.0, 1e-9);  // 50 steps of 0.02 s
    Time::SetTimeScale(0.5);
    // One real second at half speed adds 0.5 s of game time, or 25 steps, which takes 1.0 to 1.5.
    // The real clock ignores the scale and reaches 2.0.
    engine.RunFor(1.0);
    EXPECT_NEAR(engine.time().fixedTime, 1.5, 1e-9);
    EXPECT_NEAR(engine.time().time, 1.5, 1e-9);
    EXPECT_NEAR(engine.time().realtimeSinceStartup, 2.0, 1e-9);
}

}  // namespace

namespace {
TEST(Routines, WaitUntilWithAHeapCaptureIsFreedOnce) {
    // A capture too big for the function's small buffer, in a named awaitable (the way conditions
    // holding strings or handles are written); ASan reports a double free if it goes wrong.
    Engine engine;
    auto* c = engine.activeScene().CreateObject("c")->AddComponent<Counter>();
    // 200 characters exceed what a string stores inside itself, so each copy of the condition owns
    // heap memory that must be released exactly once.
    std::string big(200, 'x');
    bool done = false;
    auto r = [&]() -> Routine {
        const WaitUntil ready{[big, &done] { return big.size() == 200 && done; }};
        co_await ready;
        // False from the start, since the string isn't empty, so this wait lets the routine
        // through. It takes the second kind of awaitable down the same path.
        const WaitWhile waiting{[big, &done] { return big.empty() && done; }};
        co_await waiting;
        c->done = true;
    };
    c->StartRoutine(r());
    // `done` is still false, so the first condition is tested and kept alive over these frames
    // before it is released.
    engine.RunFrames(2);
    done = true;
    engine.RunFrames(3);
    EXPECT_TRUE(c->done);
}
}  // namespace

namespace {
// Logs its id at each frame start and "~id" when it is destroyed, so turns and closing order end
// up in one list. The log has to outlive the engine that owns the system.
struct Recorder : EngineSystem {
    std::vector<std::string>* log;
    std::string id;
    Recorder(std::vector<std::string>* l, std::string i) : log(l), id(std::move(i)) {}
    ~Recorder() override { log->push_back("~" + id); }
    void OnFrameBegin() override { log->push_back(id); }
};
// First and Second add nothing, but they are distinct types. AddSystem goes by type, so a second
// First replaces the earlier one while Second stands beside it.
struct First : Recorder {
    using Recorder::Recorder;
};
struct Second : Recorder {
    using Recorder::Recorder;
};
}  // namespace

// A replaced system keeps its turn in the frame and the old one is never called again; at the end
// systems close in the reverse order of their making.
TEST(Systems, ReplacedKeepsItsTurnAndAllCloseLastFirst) {
    std::vector<std::string> log;
    {
        // The inner block ends the engine's life while `log` still exists, so the closing order
        // can be read afterwards.
        Engine engine;
        engine.AddSystem(std::make_unique<First>(&log, "a"));
        engine.AddSystem(std::make_unique<Second>(&log, "b"));
        engine.AddSystem(std::make_unique<First>(&log, "a2"));
        engine.Frame();
        // "~a" comes first, because the old system is destroyed on replacement, before the frame.
        // Then "a2" runs ahead of "b", in the turn that "a" held.
        EXPECT_EQ(log, (std::vector<std::string>{"~a", "a2", "b"}));
        log.clear();
    }
    ASSERT_GE(log.size(), 2u);
    // Looks the two entries up and compares their positions, so other lines in the log would not
    // disturb the check.
    const auto b = std::find(log.begin(), log.end(), "~b"), a2 = std::find(log.begin(), log.end(), "~a2");
    ASSERT_NE(b, log.end());
    ASSERT_NE(a2, log.end());
    // "a2" was constructed last yet closes after "b", because the order follows the place it took
    // over from "a".
    EXPECT_LT(b, a2);
}
