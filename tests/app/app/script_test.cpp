/*
 * Feeds script text to ParseScript and checks the steps, or the error, that come back. A good
 * script yields errorLine 0 and one step per command, each with its source line, arguments, rest
 * of line and number. A bad one yields the line of the failure, a message and no steps.
 */
#include <gtest/gtest.h>

#include "app/script.h"

using namespace rb::app;

TEST(ScriptParser, ReadsStepsArgumentsAndRestOfLine) {
    const auto r = ParseScript(
        "# set-up\n"
        "set-pref Greeting string hello   big world  # trailing comment\n"
        "\n"
        "  wait 1.5\n"
        "wait-for LevelComplete 12\n"
        "expect-text CountDownTextR <COLOR=orange>05</COLOR> left\n"
        "slide CameraZoomSlider -0.25\n"
        "key Escape down\n"
        "quit");
    // Both asserts stop the test here, so the indexing below cannot run past the end of steps.
    ASSERT_EQ(r.errorLine, 0) << r.error;
    ASSERT_EQ(r.steps.size(), 7u);
    EXPECT_EQ(r.steps[0].line, 2);
    EXPECT_EQ(r.steps[0].args[0], "Greeting");
    EXPECT_EQ(r.steps[0].rest, "hello   big world");
    EXPECT_DOUBLE_EQ(r.steps[1].number, 1.5);
    EXPECT_EQ(r.steps[1].line, 4);
    EXPECT_DOUBLE_EQ(r.steps[2].number, 12);
    EXPECT_EQ(r.steps[3].rest, "<COLOR=orange>05</COLOR> left");
    EXPECT_DOUBLE_EQ(r.steps[4].number, -0.25);
    EXPECT_EQ(r.steps[6].verb, "quit");
}

TEST(ScriptParser, WaitForDefaultsToThirtySeconds) {
    const auto r = ParseScript("wait-for Mainpanel");
    ASSERT_EQ(r.steps.size(), 1u);
    EXPECT_DOUBLE_EQ(r.steps[0].number, 30);
}

TEST(ScriptParser, MalformedLinesFailWithTheirLineNumber) {
    struct Case {
        const char* script;
        int line;
        const char* why;  // a part of the message
    };
    const Case cases[] = {
        {"wait 1\nfly away", 2, "unknown step 'fly'"},
        {"wait", 1, "wait takes 1 argument"},
        {"wait -1", 1, "seconds"},
        {"wait 1e400", 1, "seconds"},
        {"wait nan", 1, "seconds"},
        {"click A B", 1, "click takes 1 argument"},
        {"key W sideways", 1, "down or up"},
        {"set-pref K float 1", 1, "int or string"},
        {"set-pref K int 99999999999", 1, "32-bit"},
        {"set-pref K int 12abc", 1, "32-bit"},
        {"expect-text Name", 1, "at least 2"},
        {"ads sometimes", 1, "fill, nofill or failshow"},
        {"network sideways", 1, "up or down"},
        {"autopilot maybe", 1, "on or off"},
        {"quit now", 1, "quit takes 0"},
        {"wait-for X soon", 1, "seconds"},
        {"slide S much", 1, "number"},
    };
    for (const Case& c : cases) {
        const auto r = ParseScript(c.script);
        EXPECT_EQ(r.errorLine, c.line) << c.script;
        EXPECT_NE(r.error.find(c.why), std::string::npos) << c.script << " -> " << r.error;
        // No steps survive an error, not even the valid "wait 1" that precedes "fly away" in the
        // first case.
        EXPECT_TRUE(r.steps.empty());
    }
}

TEST(ScriptParser, SurvivesHostileBytes) {
    std::string s = "wait 1\n";
    // The length is given because the literal starts with a zero byte, which would otherwise end
    // the string at once. Ten bytes are the nine written plus the literal's own terminator.
    s += std::string("\0\xff\xfe click", 10);
    s += "\n" + std::string(100000, 'x');
    const auto r = ParseScript(s);
    EXPECT_EQ(r.errorLine, 2);
}
