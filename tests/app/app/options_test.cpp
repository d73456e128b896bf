/*
 * Tests the two places where text from outside becomes configuration: the command line, through
 * ParseOptions, and named settings, through Settings::Set. Both report a problem as a returned
 * string, with "" meaning success. Accepted input is therefore compared with "", and refused input
 * is searched for a fragment of the message. The refusals are tables of cases, so a new rule
 * usually needs one more row.
 */
#include <gtest/gtest.h>

#include <vector>

#include "app/app_settings.h"
#include "app/options.h"
#include "engine/core/settings.h"

using namespace rb::app;

namespace {
// Returns ParseOptions' message, "" on success, and leaves the parsed values in `o`. The list is
// taken by value, so adding to it does not touch the caller's.
std::string Parse(std::vector<const char*> args, Options& o) {
    // Stands in for argv[0], the program name, so that the options begin at index 1 as they do in
    // main.
    args.insert(args.begin(), "ridgeback");
    return ParseOptions(static_cast<int>(args.size()), args.data(), o);
}
}  // namespace

TEST(CommandLine, ReadsEveryOption) {
    Options o;
    ASSERT_EQ(Parse({"--headless", "--fps", "30", "--data-dir", "/tmp/x", "--seed", "7", "--script", "s.txt",
                     "--start-scene", "MainScene", "--set", "ads.fill=0", "--set", "share.link=https://a=b"},
                    o),
              "");
    EXPECT_TRUE(o.headless);
    EXPECT_EQ(o.fps, 30);
    EXPECT_EQ(o.dataDir, "/tmp/x");
    EXPECT_EQ(*o.seed, 7u);
    EXPECT_EQ(o.startScene, "MainScene");
    // Fatal on purpose: the next lines index sets[1], which would be out of range if a --set had
    // been lost.
    ASSERT_EQ(o.sets.size(), 2u);
    EXPECT_EQ(o.sets[1].first, "share.link");
    // Only the first "=" separates name from value, so the one inside the address stays in the
    // value.
    EXPECT_EQ(o.sets[1].second, "https://a=b");

    // Each command line gets its own Options, so no value here can be left over from the one
    // before.
    Options a;
    ASSERT_EQ(Parse({"--autopilot", "--mode", "2", "--level", "10", "--truck", "5"}, a), "");
    EXPECT_EQ(a.mode, 2);
    EXPECT_EQ(a.level, 10);
    EXPECT_EQ(a.truck, 5);

    Options v;
    ASSERT_EQ(Parse({"verify-replay", "runs/best_1_2.rbreplay", "--data-dir", "/tmp/y"}, v), "");
    EXPECT_EQ(v.command, "verify-replay");
    EXPECT_EQ(v.commandFile, "runs/best_1_2.rbreplay");
    EXPECT_EQ(v.dataDir, "/tmp/y");
    // A replay goes together with --offscreen and --script; the combinations it refuses are in the
    // next test.
    Options w;
    ASSERT_EQ(Parse({"--replay", "best.rbreplay", "--offscreen", "--script", "watch.txt"}, w), "");
    EXPECT_EQ(w.replay, "best.rbreplay");
    EXPECT_EQ(w.script, "watch.txt");
}

TEST(CommandLine, RefusesBadInputClearly) {
    struct Case {
        std::vector<const char*> args;
        // A fragment of the expected message, so the wording around it can change without breaking
        // the test.
        const char* why;
    };
    // Several rows share an option but fail for different reasons: --fps is given a number out of
    // range, then no value, then a word. The last two rows use options that are valid alone and
    // clash only in combination.
    const std::vector<Case> cases = {
        {{"--fps", "0"}, "--fps"},
        {{"--fps"}, "needs a value"},
        {{"--fps", "fast"}, "--fps"},
        {{"--seed", "-3"}, "--seed"},
        {{"--set", "novalue"}, "NAME=VALUE"},
        {{"--autopilot", "--mode", "5", "--level", "1"}, "--mode"},
        {{"--autopilot", "--mode", "1"}, "needs --mode and --level"},
        {{"--level", "3"}, "go with --autopilot"},
        {{"--frobnicate"}, "unknown option"},
        {{"launch"}, "unknown command"},
        {{"verify-replay"}, "needs the FILE"},
        {{"--replay"}, "needs a value"},
        {{"--replay", "a.rbreplay", "--autopilot", "--mode", "1", "--level", "1"}, "cannot be combined"},
        {{"--replay", "a.rbreplay", "--start-scene", "MainScene"}, "cannot be combined"},
    };
    for (const Case& c : cases) {
        // A fresh Options per case, or a --replay kept from one row could make a later row fail as
        // a forbidden combination.
        Options o;
        const std::string why = Parse(c.args, o);
        // A command line accepted by mistake returns "", which contains no fragment, so it fails
        // here too.
        EXPECT_NE(why.find(c.why), std::string::npos) << c.args[0] << " -> " << why;
    }
}

// Settings that could never work are refused at start-up, before anything runs: pages the game opens
// for the player must be ones it opens, and the feed must be a web address or a local file. An
// unreachable server is allowed (the game starts offline).
TEST(GameSettings, AddressesThatCanNeverWorkAreRefusedAtStart) {
    // Settings live behind static functions and outlast a test, so they are cleared before the
    // definitions are made and again at the end.
    rb::Settings::ClearForTests();
    DefineSettings("/assets");
    struct Case {
        const char* name;
        const char* value;
        const char* why;  // "" when accepted
    };
    // The allowed schemes depend on the setting: market is accepted for store.page but refused for
    // crosspromo.server, and file the other way round. The upper-case rows show that the case of
    // the scheme matters neither for accepting nor for refusing.
    const Case cases[] = {
        {"store.page", "market://details?id=com.example.other", ""},
        {"store.page", "HTTPS://store.example/ridgeback", ""},
        {"store.page", "file:///home/player/page.html", "expected an http, https or market address"},
        {"store.page", "FILE:///etc/passwd", "expected an http, https or market address"},
        {"store.page", "https://", "no host"},
        {"store.page", "https://store.example/a page", "spaces"},
        {"privacy.page", "https://example.org/privacy", ""},
        {"privacy.page", "file:/etc/hosts", "expected an http, https or market address"},
        {"privacy.page", "javascript:alert(1)", "expected an http, https or market address"},
        {"crosspromo.server", "https://cp.example/feed.xml", ""},
        {"crosspromo.server", "http://127.0.0.1:9/never-answers.xml", ""},
        {"crosspromo.server", "file:///nonexistent/feed.xml", ""},
        {"crosspromo.server", "market://details?id=x", "expected an http, https or file address"},
        {"crosspromo.server", "ftp://cp.example/feed.xml", "expected an http, https or file address"},
        {"crosspromo.server", "cp.example/feed.xml", "expected an http, https or file address"},
    };
    for (const Case& c : cases) {
        const std::string why = rb::Settings::Set(c.name, c.value);
        // Acceptance needs an exact comparison, because searching for an empty fragment succeeds
        // in any string and would let an error message pass.
        if (*c.why == '\0') {
            EXPECT_EQ(why, "") << c.name << "=" << c.value;
        } else {
            EXPECT_NE(why.find(c.why), std::string::npos) << c.name << "=" << c.value << ": " << why;
            // The message must also name the setting, so the player can tell which of several
            // --set values was refused.
            EXPECT_NE(why.find(c.name), std::string::npos) << why;
        }
    }
    rb::Settings::ClearForTests();
}
