// The notice that progress is not being kept: shown once, when the store first fails, over any
// screen, for a few seconds; the pointer passes through it.
#include "app/save_problem_notice.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "engine/prefs/prefs.h"
#include "engine/ui/ui_factory.h"
#include "engine/ui/ui_system.h"

using namespace rb;
using namespace rb::app;

namespace {

namespace fs = std::filesystem;

// The directory name carries the process id, so test processes running side by side do not share a
// save file. The fixture owns the store and the engine; notice is a plain pointer that Start fills
// in.
struct NoticeFixture : ::testing::Test {
    fs::path dir = fs::temp_directory_path() / ("rb-notice-" + std::to_string(::getpid()));
    std::unique_ptr<PrefStore> store;
    std::unique_ptr<Engine> engine;
    SaveProblemNotice* notice = nullptr;
    int clicks = 0;

    // The store is installed before the engine is built, and the notice exists before scene 0
    // starts, so a store that already failed is known when the first frame runs.
    void Start(std::unique_ptr<PrefStore> s) {
        store = std::move(s);
        Prefs::Use(store.get());
        engine = std::make_unique<Engine>();
        engine->System<UiSystem>();
        notice = SaveProblemNotice::Create(*engine);
        // A control of the game right under the notice.
        engine->RegisterScene(0, "ConsentScene", [this](Scene& sc) {
            GameObject* canvas = MakeCanvas(sc, "Screen");
            MakeButton(*canvas, "Under", {{0.5f, 0.86f}, {300.0f, 50.0f}, {0.0f, 0.0f}}, "under")
                ->GetComponent<Button>()
                ->onClick.AddListener([this] { ++clicks; });
        });
        engine->StartScene(0);
    }
    bool Shown() { return notice->Notice->activeInHierarchy(); }
    // Takes Start apart in reverse: the engine goes while its store is still installed, and the
    // global pointer is cleared before the store behind it is freed. The error_code overload keeps
    // a failed removal from throwing out of the destructor.
    ~NoticeFixture() override {
        engine.reset();
        Prefs::Use(nullptr);
        store.reset();
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
};

TEST_F(NoticeFixture, AStoreThatCouldNotBeOpenedIsToldAtTheFirstFrameForSixSeconds) {
    Start(PrefStore::InMemory("the data folder is read-only"));
    EXPECT_FALSE(Shown());
    engine->Frame();
    ASSERT_TRUE(Shown());
    EXPECT_EQ(notice->Message->text(), "progress cannot be saved: the data folder is read-only");
    EXPECT_EQ(Ui::System().Click("Under"), "");  // the notice only informs: the pointer passes through
    EXPECT_EQ(clicks, 1);
    // Stops 0.1 s short of the end; the 0.2 s that follow cross it.
    engine->RunFor(SaveProblemNotice::kSeconds - 0.1);
    EXPECT_TRUE(Shown());
    engine->RunFor(0.2);
    EXPECT_FALSE(Shown());
    engine->RunFor(10.0);
    EXPECT_FALSE(Shown());  // once
}

TEST_F(NoticeFixture, AWriteThatFailsLaterShowsItOnceAndTheGameKeepsItsValues) {
    Start(PrefStore::Open(dir));
    ASSERT_TRUE(store->SetInt("GameCoins", 10));
    engine->RunFor(1.0);
    EXPECT_FALSE(Shown());  // everything saved so far
    // Deleting the file under the open store makes the next write fail.
    fs::remove(dir / PrefStore::kFileName);
    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(store->SetInt("GameCoins", 20));
    engine->Frame();
    ASSERT_TRUE(Shown());
    EXPECT_EQ(notice->Message->text(), "progress cannot be saved: the save file was moved or deleted");
    engine->RunFor(SaveProblemNotice::kSeconds + 0.1);
    // A second failure after the notice has gone must not bring it back, yet the value 30 still
    // has to be readable from memory.
    EXPECT_FALSE(store->SetInt("GameCoins", 30));
    engine->RunFor(1.0);
    ::testing::internal::GetCapturedStderr();
    EXPECT_FALSE(Shown());
    EXPECT_EQ(Prefs::GetInt("GameCoins"), 30);
}

}  // namespace
