// The developer panels in a real window: what a screenshot shows. Skips where no display or no GL
// context is available (the game's own test runs are headless; run under xvfb-run to include it).
#include <gtest/gtest.h>
#include <imgui.h>

#include <cstdlib>
#include <string>

#include "engine/platform/dev_gui.h"
#include "engine/platform/sdl_runtime.h"
#include "engine/render/renderer.h"

namespace rb::testing {
void KeepGlDriverLoaded();  // gl_test_support.cpp
}

using namespace rb;

namespace {

TEST(DevGuiWindow, ScreenshotsShowThePanelsWhileTheyAreUp) {
    if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY")) GTEST_SKIP() << "no display";
    Engine engine;
    RuntimeDesc desc;
    desc.mode = DisplayMode::Windowed;
    desc.window.title = "developer panels test";
    desc.window.width = 800;
    desc.window.height = 600;
    desc.sound = false;
    std::string err;
    auto rt = SdlRuntime::Start(engine, desc, &err);
    if (!rt) GTEST_SKIP() << "no window here: " << err;
    rb::testing::KeepGlDriverLoaded();

    // An opaque magenta block, clear of the inspector in the top-right corner.
    DevGui& gui = engine.System<DevGui>();
    gui.Add("Block", [] {
        ImGui::SetNextWindowPos(ImVec2(100, 100));
        ImGui::SetNextWindowSize(ImVec2(80, 60));
        ImGui::PushStyleColor(ImGuiCol_WindowBg, ImVec4(1, 0, 1, 1));
        ImGui::Begin("Block", nullptr, ImGuiWindowFlags_NoDecoration);
        ImGui::End();
        ImGui::PopStyleColor();
    });
    auto frame = [&] {
        rt->PumpEvents();
        engine.Frame();
        Bitmap shot;
        EXPECT_TRUE(engine.System<Renderer>().ReadFrame(shot, &err)) << err;
        return shot;
    };
    const glm::u8vec4 magenta(255, 0, 255, 255);

    gui.visible = true;
    Bitmap up = frame();
    ASSERT_EQ(up.width, 800);
    EXPECT_EQ(up.Pixel(140, 130), magenta);
    EXPECT_NE(up.Pixel(20, 580), magenta);

    gui.visible = false;
    Bitmap down = frame();
    EXPECT_NE(down.Pixel(140, 130), magenta);
    rt.reset();
}

}  // namespace
