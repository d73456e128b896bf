#include <gtest/gtest.h>

#include "app/window_keeper.h"
#include "engine/input/input.h"
#include "engine/platform/platform.h"
#include "engine/prefs/prefs.h"

using namespace rb;
using namespace rb::app;

namespace {

// A window whose size the test sets, as a player dragging its edge would.
struct FakeWindow : PlatformBackend {
    glm::ivec2* size;
    explicit FakeWindow(glm::ivec2* s) : size(s) {}
    bool OpenUrl(const std::string&, std::string*) override { return true; }
    void SetKeepScreenAwake(bool) override {}
    void SetCursorLocked(bool) override {}
    void SetCursorVisible(bool) override {}
    bool SetClipboardText(const std::string&, std::string*) override { return true; }
    glm::ivec2 WindowedSize() const override { return *size; }
};

}  // namespace

TEST(WindowKeeper, StoresASizeOnceItSettlesAndF11Switches) {
    auto store = PrefStore::InMemory();
    Prefs::Use(store.get());
    Engine engine;  // 60 simulated frames a second
    InputSystem& in = engine.System<InputSystem>();
    glm::ivec2 size{1280, 720};
    engine.System<Platform>().SetBackend(std::make_unique<FakeWindow>(&size));
    engine.System<WindowKeeper>().Begin(StoredWindow::Load());
    EXPECT_EQ(StoredWindow::Load().size, glm::ivec2(1280, 720));

    engine.Frame();
    EXPECT_FALSE(Prefs::HasKey(StoredWindow::kWidthKey));  // the size the store already means
    // A drag: a new size every frame writes nothing until one holds for half a second.
    for (int i = 0; i < 20; ++i) {
        size = {1000 + i, 600};
        engine.Frame();
    }
    EXPECT_FALSE(Prefs::HasKey(StoredWindow::kWidthKey));
    for (int i = 0; i < 29; ++i) engine.Frame();
    EXPECT_FALSE(Prefs::HasKey(StoredWindow::kWidthKey));
    for (int i = 0; i < 2; ++i) engine.Frame();
    EXPECT_EQ(Prefs::GetInt(StoredWindow::kWidthKey), 1019);
    EXPECT_EQ(Prefs::GetInt(StoredWindow::kHeightKey), 600);
    EXPECT_EQ(StoredWindow::Load().size, glm::ivec2(1019, 600));

    in.SetKey("F11", true);
    engine.Frame();
    EXPECT_TRUE(engine.System<Platform>().fullscreen());
    EXPECT_EQ(Prefs::GetInt(StoredWindow::kFullscreenKey), 1);
    EXPECT_TRUE(StoredWindow::Load().fullscreen);

    // A size no menu fits in, or none at all, starts at 1280 x 720.
    Prefs::SetInt(StoredWindow::kWidthKey, 200);
    EXPECT_EQ(StoredWindow::Load().size, glm::ivec2(1280, 720));
    Prefs::Use(nullptr);
}
