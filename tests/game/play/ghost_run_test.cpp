/*
 * Runs table-driven checks on two static functions: GapText, which turns a time gap into signed
 * text, and Beats, which decides whether one run's header outranks another's. No engine or scene
 * is started, and rows are independent of each other. A failing row prints its seconds or its step
 * counts, which is how to find it in the table.
 */
#include <gtest/gtest.h>

#include "engine/replay/replay.h"
#include "game/play/ghost_run.h"
#include "game/play/run_recorder.h"

namespace rb::game {
namespace {

TEST(GhostGap, ReadsAsSignedSecondsWithTwoDecimals) {
    // The double nearest to 0.995 lies slightly below it, so plain two-decimal printing would give
    // 0.99. The last row requires +1.00.
    const struct {
        double seconds;
        const char* text;
    } cases[] = {
        {1.24, "+1.24"},
        {-0.8, "\xe2\x88\x92" "0.80"},  // U+2212, the minus sign
        {0.0, "+0.00"},
        {-0.004, "+0.00"},  // rounds to nothing: no minus before a zero
        {0.02, "+0.02"},    // one physics step
        {-61.5, "\xe2\x88\x92" "61.50"},
        {0.995, "+1.00"},
    };
    for (const auto& c : cases) EXPECT_EQ(GhostRun::GapText(c.seconds), c.text) << c.seconds;
}

// The order is completion first, then no continue, then fewer steps: 5000 steps without a continue
// outrank 900 with one.
TEST(BestRun, AFinishedRunWithoutAContinueBeatsAnyWithOne) {
    auto run = [](ReplayOutcome o, uint32_t steps, bool continued) {
        ReplayHeader h;
        h.outcome = o;
        h.timeSteps = steps;
        h.continued = continued;
        return h;
    };
    using O = ReplayOutcome;
    const struct {
        ReplayHeader a, b;
        bool beats;
    } cases[] = {
        {run(O::Complete, 1000, false), run(O::Complete, 1001, false), true},
        {run(O::Complete, 1001, false), run(O::Complete, 1000, false), false},
        {run(O::Complete, 1000, false), run(O::Complete, 1000, false), false},  // a tie keeps the first
        {run(O::Complete, 5000, false), run(O::Complete, 900, true), true},
        {run(O::Complete, 900, true), run(O::Complete, 5000, false), false},
        {run(O::Complete, 900, true), run(O::Complete, 901, true), true},
        {run(O::Failed, 10, false), run(O::Complete, 5000, true), false},
        {run(O::Complete, 5000, true), run(O::Failed, 10, false), true},
    };
    for (const auto& c : cases) EXPECT_EQ(RunRecorder::Beats(c.a, c.b), c.beats) << c.a.timeSteps << " vs " << c.b.timeSteps;
}

}  // namespace
}  // namespace rb::game
