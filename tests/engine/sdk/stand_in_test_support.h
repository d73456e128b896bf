#pragma once
// Shared by the stand-in SDK tests and the services tests: the behaviour settings as the app defines
// them, a fresh engine with its stand-ins per case, and a temporary folder.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "engine/core/engine.h"
#include "engine/core/settings.h"
#include "engine/prefs/prefs.h"
#include "engine/sdk/stand_ins.h"
#include "engine/ui/ui_system.h"

namespace rb::testing {

inline void DefineStandInSettings() {
    using K = Settings::Kind;
    Settings::Define({"consent.region", "non-eea", K::Choice, {"non-eea", "eea", "unknown"}, ""});
    Settings::Define({"ads.fill", "1", K::Bool01, {}, ""});
    Settings::Define({"ads.latency", "0.5", K::Number, {}, ""});
    Settings::Define({"ads.failshow", "0", K::Bool01, {}, ""});
    Settings::Define({"net.reachable", "1", K::Bool01, {}, ""});
    Settings::Define({"privacy.page", "https://korvamix.example/privacy-policy", K::Url, {}, ""});
}

inline void SetSetting(const std::string& name, const std::string& value) {
    ASSERT_EQ(Settings::Set(name, value), "") << name;
}

class TempDir {
public:
    TempDir() {
        std::string name = (std::filesystem::temp_directory_path() / "rb-sdk-XXXXXX").string();
        if (!mkdtemp(name.data())) throw std::runtime_error("mkdtemp failed");
        path_ = name;
    }
    ~TempDir() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

// A fresh engine (simulated clock, 60 frames a second) with its stand-ins, settings at their
// defaults and an empty in-memory store.
class StandInTest : public ::testing::Test {
protected:
    void SetUp() override {
        Settings::ClearForTests();
        DefineStandInSettings();
        Prefs::Use(nullptr);
        engine_ = std::make_unique<Engine>();
        MakeSystems();
        sdk::StandIns::Get();
    }
    void TearDown() override {
        engine_.reset();
        Settings::ClearForTests();
        Prefs::Use(nullptr);
    }
    // Systems a case needs besides the stand-ins, made before any frame (none by default).
    virtual void MakeSystems() {}

    Engine& engine() { return *engine_; }
    int64_t frame() const { return engine_->time().frameCount; }
    double now() const { return engine_->time().realtimeSinceStartup; }
    // Runs frames until `done` holds or `seconds` of real time passed; true when it held.
    bool RunUntil(const std::function<bool()>& done, double seconds = 30.0) {
        const double end = now() + seconds;
        while (!done()) {
            if (now() >= end - 1e-9) return false;
            engine_->Frame();
        }
        return true;
    }
    bool Active(const std::string& name) {
        GameObject* g = engine_->Find(name);
        return g && g->activeInHierarchy();
    }
    std::string Click(const std::string& name) { return engine_->System<UiSystem>().Click(name); }
    std::string TextOf(const std::string& name) {
        std::string t;
        const std::string why = engine_->System<UiSystem>().GetText(name, t);
        return why.empty() ? t : "<" + why + ">";
    }

private:
    std::unique_ptr<Engine> engine_;
};

}  // namespace rb::testing
