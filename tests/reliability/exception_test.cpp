// No exception reaches the player: behaviours of the real scenes that throw, from every place the
// frame loop calls into them, are reported to the crash reporter, and the game goes on, its menus
// answering clicks and the autopilot finishing a level.
//
// The engine is set up as the binary sets it up (settings, stand-in SDKs, services, the three real
// scenes, the crash reporter as the error handler); extra behaviours that throw are put into them.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "app/app_settings.h"
#include "engine/core/engine.h"
#include "engine/core/settings.h"
#include "engine/input/input.h"
#include "engine/platform/platform.h"
#include "engine/prefs/prefs.h"
#include "engine/sdk/analytics/crash_reporter.h"
#include "engine/sdk/stand_ins.h"
#include "engine/ui/controls.h"
#include "engine/ui/ui_system.h"
#include "game/play/autopilot.h"
#include "game/play/pick_up_truck_play_handler.h"
#include "game/scenes/consent_scene.h"
#include "game/scenes/main_scene.h"
#include "game/scenes/play_scene.h"
#include "game/state/game_state.h"

namespace rb::reliability {
namespace {

namespace fs = std::filesystem;

// Throws from each call the frame loop makes into a behaviour. `code` is not a std::exception: some
// code throws other things, and those must be caught as well.
class Thrower : public Behaviour {
public:
    void Start() override {
        StartRoutine(ThrowsLater());
        StartRoutine(ConditionThrows());
        Invoke("Boom", 0.2, [this] { Boom(); });
        throw std::runtime_error("thrown in Start");
    }
    void Update() override { throw std::runtime_error("thrown in Update"); }
    void LateUpdate() override { throw 7; }
    void FixedUpdate() override { throw std::logic_error("thrown in FixedUpdate"); }
    void Boom() { throw std::runtime_error("thrown in a delayed call"); }

private:
    Routine ThrowsLater() {
        co_await WaitForSeconds{0.1};
        throw std::runtime_error("thrown in a routine");
    }
    Routine ConditionThrows() {
        int calls = 0;
        co_await WaitUntil{[&calls]() -> bool {
            if (++calls == 3) throw std::string("thrown in a routine's condition");
            return false;
        }};
    }
};

class ExceptionTest : public ::testing::Test {
protected:
    void SetUp() override {
        reports_ = fs::temp_directory_path() / ("rb-exceptions-" + std::to_string(::getpid()));
        fs::remove_all(reports_);
        fs::create_directories(reports_);
        Settings::ClearForTests();
        app::DefineSettings(app::AssetsDir());
        ASSERT_EQ(Settings::Set("ads.fill", "0"), "");  // no interstitial in the way of the clicks
        Prefs::Use(store_.get());
        game::ProcessState::Reset();
        sdk::CrashReporter::SetReportDir(reports_);

        EngineConfig cfg;
        engine_ = std::make_unique<Engine>(std::move(cfg));
        engine_->System<InputSystem>();
        engine_->System<UiSystem>();
        engine_->System<Platform>();
        sdk::StandIns::Get();
        // As the binary wires it: what a behaviour throws goes to the crash reporter as non-fatal.
        engine_->SetErrorHandler([this](const std::string& where, const std::string& what) {
            errors_.push_back(where + ": " + what);
            sdk::CrashReporter::RecordNonFatal(where, what);
        });
        engine_->RegisterScene(0, "ConsentScene", game::BuildConsentScene);
        engine_->RegisterScene(1, "MainScene", [](Scene& s) {
            game::BuildMainScene(s);
            if (GameObject* panel = s.Find("Mainpanel")) panel->AddComponent<Thrower>();
        });
        engine_->RegisterScene(2, "PlayScene", [](Scene& s) {
            game::BuildPlayScene(s);
            s.CreateObject("Troublemaker")->AddComponent<Thrower>();
            // A builder that fails half-way still leaves a playable scene.
            throw std::runtime_error("thrown by a scene builder");
        });
    }
    void TearDown() override {
        engine_.reset();
        Prefs::Use(nullptr);
        Settings::ClearForTests();
        game::ProcessState::Reset();
        sdk::CrashReporter::SetReportDir({});
        if (!HasFailure()) fs::remove_all(reports_);
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) engine_->Frame();
    }
    bool Reported(const std::string& what) const {
        for (const auto& e : errors_)
            if (e.find(what) != std::string::npos) return true;
        return false;
    }
    std::string AllErrors() const {
        std::string s;
        for (const auto& e : errors_) s += e + "\n";
        return s;
    }

    std::unique_ptr<PrefStore> store_ = PrefStore::InMemory();
    std::unique_ptr<Engine> engine_;
    std::vector<std::string> errors_;
    fs::path reports_;
};

TEST_F(ExceptionTest, ThrowingBehavioursInTheMenuLeaveItWorking) {
    game::StartServicesWithoutGate(*engine_);
    engine_->StartScene(1);
    Frames(30);  // half a second: the routine, the condition and the delayed call have thrown
    for (const char* what : {"thrown in Start", "thrown in Update", "unknown exception", "thrown in FixedUpdate",
                             "thrown in a routine", "thrown in a delayed call"})
        EXPECT_TRUE(Reported(what)) << what << " was not reported; reported:\n" << AllErrors();
    EXPECT_TRUE(Reported("routine condition")) << AllErrors();

    // A click whose listener throws still reaches the game's own listener on the same control.
    GameObject* settings = engine_->Find("OnSettingClick");
    ASSERT_NE(settings, nullptr);
    auto* button = settings->GetComponent<Button>();
    ASSERT_NE(button, nullptr);
    button->onClick.AddListener([] { throw std::runtime_error("thrown in a click listener"); });
    ASSERT_EQ(engine_->System<UiSystem>().Click("OnSettingClick"), "");
    EXPECT_TRUE(Reported("thrown in a click listener")) << AllErrors();
    Frames(2);
    GameObject* panel = engine_->Find("SettingPanel");
    ASSERT_NE(panel, nullptr);
    EXPECT_TRUE(panel->activeInHierarchy());
    ASSERT_EQ(engine_->System<UiSystem>().Click("QualitySetting1"), "");
    EXPECT_EQ(Prefs::GetInt("QualitySetting"), 1);

    // The crash reporter got them, in its log in the data folder.
    EXPECT_GE(sdk::CrashReporter::nonFatalCount(), static_cast<int>(errors_.size() > 200 ? 200 : errors_.size()));
    std::ifstream log(reports_ / "nonfatal-errors.log");
    std::stringstream text;
    text << log.rdbuf();
    EXPECT_NE(text.str().find("thrown in Update"), std::string::npos) << text.str();
}

TEST_F(ExceptionTest, ThrowingBehavioursInThePlaySceneLetTheAutopilotFinish) {
    Prefs::SetInt("Mode", 1);
    Prefs::SetInt(game::KeysFor(1).levelChoice, 1);
    Prefs::SetInt(game::KeysFor(1).unlockCounter, 1);
    Prefs::SetInt("Car", 0);
    game::StartServicesWithoutGate(*engine_);
    engine_->StartScene(2);
    EXPECT_TRUE(Reported("thrown by a scene builder")) << AllErrors();
    GameObject* driver = engine_->activeScene().CreateObject("Autopilot");
    driver->AddComponent<game::Autopilot>();
    engine_->KeepAcrossLoads(*driver);

    auto* h = engine_->FindObjectOfType<game::PickUpTruckPlayHandler>();
    ASSERT_NE(h, nullptr);
    bool complete = false;
    // The level ends within its 260 s timer; 300 s of frames at most.
    for (int i = 0; i < 300 * 60 && !complete; ++i) {
        if (GameObject* close = engine_->Find("AdClose"); close && close->activeInHierarchy())
            engine_->System<UiSystem>().Click("AdClose");
        engine_->Frame();
        complete = h->LevelComplete && h->LevelComplete->activeInHierarchy();
        ASSERT_FALSE(h->LevelFailed && h->LevelFailed->activeInHierarchy()) << "the level failed; errors:\n" << AllErrors();
    }
    EXPECT_TRUE(complete) << AllErrors();
    std::printf("level complete after %lld frames, %zu errors reported\n", static_cast<long long>(engine_->time().frameCount), errors_.size());
    EXPECT_TRUE(Reported("thrown in Update")) << AllErrors();
    EXPECT_TRUE(Reported("thrown in FixedUpdate")) << AllErrors();
}

}  // namespace
}  // namespace rb::reliability
