#include <gtest/gtest.h>

#include <vector>

#include "app/options.h"

using namespace rb::app;

namespace {
std::string Parse(std::vector<const char*> args, Options& o) {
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
    ASSERT_EQ(o.sets.size(), 2u);
    EXPECT_EQ(o.sets[1].first, "share.link");
    EXPECT_EQ(o.sets[1].second, "https://a=b");

    Options a;
    ASSERT_EQ(Parse({"--autopilot", "--mode", "2", "--level", "10", "--truck", "5"}, a), "");
    EXPECT_EQ(a.mode, 2);
    EXPECT_EQ(a.level, 10);
    EXPECT_EQ(a.truck, 5);
}

TEST(CommandLine, RefusesBadInputClearly) {
    struct Case {
        std::vector<const char*> args;
        const char* why;
    };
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
    };
    for (const Case& c : cases) {
        Options o;
        const std::string why = Parse(c.args, o);
        EXPECT_NE(why.find(c.why), std::string::npos) << c.args[0] << " -> " << why;
    }
}
