/*
 * Checks that verify-replay accepts a recorded run and rejects altered copies of it. The suite
 * drives mode 1, level 1 once, loads the best-run file this leaves and shares it through run_.
 * Each check writes a Replay to disk and runs the command on that file, so writing and reading are
 * covered along with the verdict.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "app/game_app.h"
#include "app/options.h"
#include "app/replay_command.h"
#include "engine/replay/replay.h"

namespace rb::app {
namespace {

// One autopilot win, kept as the level's best run, and edits of it that keep the file well-formed
// (sealed with a fresh checksum): only driving it again can tell them from the real run.
class VerifyReplay : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // The process id keeps test processes running at the same time out of each other's files;
        // the removal below clears what an earlier process with the same id may have left.
        dir_ = std::filesystem::temp_directory_path() / ("rb_verify_" + std::to_string(::getpid()));
        std::filesystem::remove_all(dir_);
        // Has to come before RunGame, because the recorded header is expected to carry this
        // version.
        ReplayPlace::SetGameVersion("test-build");
        Options o;
        o.headless = true;
        o.autopilot = true;
        o.mode = 1;
        o.level = 1;
        o.dataDir = dir_.string();
        // A fatal failure here leaves the function with run_ still null, which is why the tests
        // check run_ before using it.
        ASSERT_EQ(RunGame(o), 0);
        const ReplayLoad l = ReadReplayFile(BestReplayPath(dir_, 1, 1));
        ASSERT_TRUE(l.ok()) << l.why;
        run_ = new Replay(l.replay);
    }
    static void TearDownTestSuite() {
        std::filesystem::remove_all(dir_);
        delete run_;
    }

    // Returns the command's exit code, 0 when the run holds and 1 when it is refused, and hands
    // back its output if `out` is given. Calls share one path, so the file belongs to the latest
    // call.
    int Verify(const Replay& r, std::string* out = nullptr) {
        const auto path = dir_ / "edited.rbreplay";
        EXPECT_TRUE(WriteReplayFile(path, r));
        Options o;
        o.command = "verify-replay";
        o.commandFile = path.string();
        std::ostringstream s;
        const int code = RunVerifyReplay(o, s);
        if (out) *out = s.str();
        return code;
    }

    static inline std::filesystem::path dir_;
    static inline Replay* run_ = nullptr;
};

TEST_F(VerifyReplay, TheRunAsRecordedHolds) {
    ASSERT_TRUE(run_);
    EXPECT_EQ(run_->header.outcome, ReplayOutcome::Complete);
    EXPECT_EQ(run_->header.gameVersion, "test-build");
    EXPECT_FALSE(run_->header.continued);
    EXPECT_EQ(run_->checkpointSteps.size(), 3u);
    std::string out;
    EXPECT_EQ(Verify(*run_, &out), 0) << out;
    EXPECT_NE(out.find("\"verified\":true"), std::string::npos) << out;
}

TEST_F(VerifyReplay, EditsThatKeepTheFileWellFormedAreCaught) {
    ASSERT_TRUE(run_);
    struct Case {
        const char* name;
        void (*edit)(Replay&);
        const char* says;
    };
    // Each edit pairs with the reason the command must give, so a refusal for some other cause
    // does not pass. The moved pose has index 400 and is reported as step 401.
    const Case cases[] = {
        {"a faster time", [](Replay& r) { r.header.timeSteps -= 50; }, "the file says complete"},
        {"a pose moved", [](Replay& r) { r.steps[400].position.x += 0.5f; }, "went elsewhere at step 401"},
        {"the steering changed", [](Replay& r) { r.steps[300].input.steer = -r.steps[300].input.steer + 0.5f; }, "went elsewhere"},
        {"steps cut off the end", [](Replay& r) {
             // The order matters: wheels holds wheelCount entries per step and is sized from the
             // already shortened steps. With four wheels, cutting 10 steps drops 40 entries. The
             // time is then set to match, so the lengths agree and the early end is what gives the
             // edit away.
             r.steps.resize(r.steps.size() - 10);
             r.wheels.resize(r.steps.size() * static_cast<size_t>(r.header.wheelCount));
             r.header.timeSteps = static_cast<uint32_t>(r.steps.size());
         }, "the file says complete"},
        {"another build", [](Replay& r) { r.header.gameVersion = "0.0.9 (abc)"; }, "proved only by the build that drove it"},
        {"a run that never ended", [](Replay& r) { r.header.outcome = ReplayOutcome::Running; }, "never ended"},
    };
    for (const Case& c : cases) {
        // Edits a copy, since run_ is shared by the suite and changes would otherwise pile up from
        // case to case.
        Replay r = *run_;
        c.edit(r);
        std::string out;
        EXPECT_EQ(Verify(r, &out), 1) << c.name << ": " << out;
        EXPECT_NE(out.find(c.says), std::string::npos) << c.name << ": " << out;
    }
}

}  // namespace
}  // namespace rb::app
