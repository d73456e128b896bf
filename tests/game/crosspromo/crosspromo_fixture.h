/*
 * Gives the house-ad tests a fresh engine, known settings and a local sample feed, so no network
 * is needed. SetUp defines the settings and then builds the engine with seed 1; a test may change
 * a setting, but has to do so before the feed download starts. Errors reported by the engine are
 * gathered in a list that starts empty with each new engine.
 */
#pragma once
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/engine.h"
#include "engine/core/settings.h"
#include "game/crosspromo/cp_manager.h"

namespace rb::testing {

inline std::string AssetsDir() { return RB_TEST_ASSETS_DIR; }
inline std::string SampleFeedUrl() { return "file://" + AssetsDir() + "/crosspromo/feed.xml"; }
inline std::string SamplePictureUrl(const std::string& name) {
    return "file://" + AssetsDir() + "/crosspromo/pictures/" + name;
}

// The texts go in unescaped, so a link with & or < would break the XML.
inline std::string Ad(const std::string& id, const std::string& image, const std::string& store) {
    return "<ad><identifier>" + id + "</identifier><imagelink>" + image + "</imagelink><storelink>" + store +
           "</storelink></ad>";
}

// A fresh engine and settings per case; the manager singleton goes with the engine.
class CrossPromoTest : public ::testing::Test {
protected:
    void SetUp() override {
        Settings::ClearForTests();
        using K = Settings::Kind;
        Settings::Define({"app.identifier", "com.korvamix.ridgeback", K::String, {}, ""});
        Settings::Define({"crosspromo.server", SampleFeedUrl(), K::Url, {}, ""});
        Settings::Define({"net.reachable", "1", K::Bool01, {}, ""});
        NewEngine(1);
    }
    void TearDown() override {
        // The engine goes first, while the settings it may read are still defined.
        engine_.reset();
        Settings::ClearForTests();
    }
    void NewEngine(uint64_t seed) {
        // Without this the new engine would be constructed while the old one is still alive.
        engine_.reset();
        EngineConfig config;
        config.seed = seed;
        engine_ = std::make_unique<Engine>(std::move(config));
        errors_.clear();
        engine_->SetErrorHandler([this](const std::string& where, const std::string& what) {
            errors_.push_back(where + ": " + what);
        });
    }
    // The manager for the feed at `server`, with its download started.
    CPManager& StartFeed(const std::string& server) {
        EXPECT_EQ(Settings::Set("crosspromo.server", server), "");
        CPManager& m = CPManager::Instance();
        m.InitializeCrossPromotion();
        return m;
    }
    // Frames until `done` holds (checked after each frame); the count, or -1 after `limit` frames.
    int RunUntil(const std::function<bool()>& done, int limit = 30) {
        // Counts from 1, so success is never 0; a condition that already holds still costs one
        // frame.
        for (int i = 1; i <= limit; ++i) {
            engine_->Frame();
            if (done()) return i;
        }
        return -1;
    }
    std::string TempFeed(const std::string& name, const std::string& xml) {
        // The process number keeps test runs in parallel from overwriting each other's feeds.
        auto dir = std::filesystem::temp_directory_path() / ("rb-cp-" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir);
        auto p = dir / name;
        // The temporary stream closes at the end of this statement, so the file is complete before
        // its link is handed out.
        std::ofstream(p, std::ios::binary) << xml;
        return "file://" + p.string();
    }

    std::unique_ptr<Engine> engine_;
    std::vector<std::string> errors_;
};

}  // namespace rb::testing
