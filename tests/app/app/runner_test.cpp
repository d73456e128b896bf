/*
 * Drives ScriptRunner with short text scripts against a real Engine, an in-memory preference store
 * and a one-panel scene. A script goes through ParseScript, then the runner executes its steps and
 * starts the scene through a callback. The tests read three results: the exit code, the text log
 * and the engine's frame count. The expected counts rest on 60 frames per second of script time,
 * so 0.5 s is 30 frames.
 */
#include <gtest/gtest.h>

#include <sstream>

#include "app/runner.h"
#include "engine/prefs/prefs.h"

using namespace rb;
using namespace rb::app;

namespace {

struct RunnerFixture : ::testing::Test {
    std::unique_ptr<PrefStore> store = PrefStore::InMemory();
    Engine engine;
    std::ostringstream out;
    int sceneStarts = 0;
    int startFrame = -1;
    RunnerFixture() {
        Prefs::Use(store.get());
        engine.RegisterScene(0, "ConsentScene", [this](Scene& s) {
            // The scene reads the store when it wakes, as the game does.
            ++sceneStarts;
            // Records the frame at which the scene woke, so a test can show that the set-up steps
            // took no frames.
            startFrame = static_cast<int>(engine.time().frameCount);
            GameObject* g = s.CreateObject("Panel");
            g->SetActive(Prefs::GetInt("ShowPanel") == 1);
        });
    }
    // The body runs before the members are destroyed, so Prefs lets go of the store before the
    // store is freed.
    ~RunnerFixture() override { Prefs::Use(nullptr); }
    int Run(const std::string& script) {
        ParseResult p = ParseScript(script);
        ScriptRunner r(engine, RunnerHooks{}, out);
        if (p.errorLine) return r.ReportParseError(p.errorLine, p.error);
        // The scene start is handed over as a callback, which lets the runner carry out leading
        // set-pref steps first. The panel reads ShowPanel once, on waking, so a later write would
        // not show it.
        return r.Run(p.steps, [this] { engine.StartScene(0); });
    }
    std::string LastLine() const {
        std::string s = out.str();
        // Drops the closing newline so that rfind finds the one before the last line. With a
        // single line, npos + 1 wraps to 0 and the whole text is returned. The output must not be
        // empty.
        s.pop_back();
        return s.substr(s.rfind('\n') + 1);
    }
};

TEST_F(RunnerFixture, SetUpStepsRunBeforeTheSceneWakes) {
    EXPECT_EQ(Run("set-pref ShowPanel int 1\nexpect-pref ShowPanel 1\nexpect-active Panel\nwait 0.5\nexpect-active Panel"), 0)
        << out.str();
    EXPECT_EQ(sceneStarts, 1);
    EXPECT_EQ(startFrame, 0);
    EXPECT_NE(out.str().find("[frame 30] expect-active Panel"), std::string::npos) << out.str();
    // All five steps count, including the two before the scene started.
    EXPECT_EQ(LastLine(), R"({"frames":30,"real_seconds":0.5,"result":"pass","scene":"ConsentScene","steps":5})");
}

TEST_F(RunnerFixture, FailedExpectationStopsAtItsLine) {
    EXPECT_EQ(Run("wait 0.1\nexpect-active Panel\nwait 5"), 1);
    EXPECT_NE(out.str().find("FAIL line 2: Panel is inactive"), std::string::npos) << out.str();
    EXPECT_NE(LastLine().find(R"("line":2)"), std::string::npos);
    // 0.1 s is 6 frames; running the last wait too would have added 300.
    EXPECT_EQ(engine.time().frameCount, 6);  // the wait after the failure never ran
}

TEST_F(RunnerFixture, WaitForChecksBeforeEachFrameAndTimesOut) {
    EXPECT_EQ(Run("set-pref ShowPanel int 1\nwait-for Panel\nexpect-scene 0"), 0) << out.str();
    EXPECT_EQ(engine.time().frameCount, 0);  // already active: no frame
    // A failure names the limit the script gave, or the default it left out.
    struct Case {
        const char* script;
        const char* why;
        int frames;
    };
    // The store keeps ShowPanel at 1 from the run above, so the last case sets it to 0 to get a
    // panel that exists but stays inactive. The limits become frames at 60 per second: 2 s is 120
    // and 30 s is 1800.
    const Case cases[] = {
        {"wait-for Nowhere 2", "FAIL line 1: Nowhere does not exist within 2 seconds\n", 120},
        {"wait-for Nowhere", "FAIL line 1: Nowhere does not exist within 30 seconds\n", 1800},
        {"set-pref ShowPanel int 0\nwait-for Panel", "FAIL line 2: Panel did not become active within 30 seconds\n", 1800},
    };
    for (const Case& c : cases) {
        out.str("");
        // The engine is shared by the cases and its frame count keeps growing, so each case is
        // measured by the difference.
        const int64_t before = engine.time().frameCount;
        EXPECT_EQ(Run(c.script), 1) << c.script;
        EXPECT_NE(out.str().find(c.why), std::string::npos) << out.str();
        EXPECT_EQ(engine.time().frameCount - before, c.frames) << c.script;
    }
}

TEST_F(RunnerFixture, PrefsTypesAndMissingKeys) {
    EXPECT_EQ(Run("set-pref Mode int 3\nset-pref Sound string Off\nexpect-pref Mode 3\nexpect-pref Sound Off\n"
                  "print-pref Mode\nprint-pref Nothing\nexpect-pref Nothing 0"),
              1);
    EXPECT_NE(out.str().find("Mode = 3\n"), std::string::npos);
    EXPECT_NE(out.str().find("Nothing = (missing)\n"), std::string::npos);
    EXPECT_NE(out.str().find("FAIL line 7: Nothing is not stored"), std::string::npos) << out.str();
}

TEST_F(RunnerFixture, StepsWithoutTheirSubsystemFailClearly) {
    // The fixture passes empty RunnerHooks, so nothing is there to take a screenshot, and the step
    // must fail rather than be skipped.
    EXPECT_EQ(Run("wait 0\nscreenshot /tmp/x.png"), 1);
    EXPECT_NE(out.str().find("screenshot is not available in this build"), std::string::npos) << out.str();
}

}  // namespace
