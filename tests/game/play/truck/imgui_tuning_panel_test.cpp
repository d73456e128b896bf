#include <gtest/gtest.h>
#include <imgui.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/core/engine.h"
#include "engine/platform/dev_gui.h"
#include "engine/vehicle/wheel_collider.h"
#include "game/play/truck/imgui_tuning_panel.h"
#include "game/play/truck/suspension_offroad_car.h"
#include "game/play/truck/suspension_rig_builder.h"

using namespace rb;
using namespace rb::game;

namespace {

// ImGui without a renderer: a context with a built font atlas and a fixed display. Each frame sets
// the mouse, makes the given calls and closes the frame; time steps by a fixed 1/60 s.
class HeadlessImGui {
public:
    HeadlessImGui() : context_(ImGui::CreateContext()) {
        ImGuiIO& io = ImGui::GetIO();
        io.IniFilename = nullptr;
        io.DisplaySize = ImVec2(1280, 720);
        io.DeltaTime = 1.0f / 60.0f;
        unsigned char* pixels = nullptr;
        int w = 0, h = 0;
        io.Fonts->GetTexDataAsRGBA32(&pixels, &w, &h);
    }
    ~HeadlessImGui() { ImGui::DestroyContext(context_); }
    HeadlessImGui(const HeadlessImGui&) = delete;
    HeadlessImGui& operator=(const HeadlessImGui&) = delete;

    // Returns how many draw lists the frame produced (0: nothing was drawn).
    int Frame(ImVec2 mouse, bool down, const std::function<void()>& calls) {
        ImGuiIO& io = ImGui::GetIO();
        io.MousePos = mouse;
        io.MouseDown[0] = down;
        ImGui::NewFrame();
        calls();
        ImGui::Render();
        return ImGui::GetDrawData()->CmdListsCount;
    }
    // Press and release at one point, over two frames.
    void Click(ImVec2 at, const std::function<void()>& calls) {
        Frame(at, true, calls);
        Frame(at, false, calls);
    }

private:
    ImGuiContext* context_;
};

const ImVec2 kAway(-100, -100);

TEST(ImGuiTuningPanel, ControlsChangeTheirValueOnlyWhenTheUserDoes) {
    HeadlessImGui gui;
    float value = 0.5f;
    bool on = false;
    std::vector<bool> slid, toggled;
    auto pass = [&] {
        ImGuiTuningPanelUi ui("Test");
        ui.Box(glm::vec4(0, 0, 250, 270));
        ui.Label(glm::vec4(10, 10, 120, 20), "Value");
        slid.push_back(ui.HorizontalSlider(glm::vec4(130, 15, 100, 20), value, 0.0f, 1.0f));
        toggled.push_back(ui.Toggle(glm::vec4(10, 230, 120, 20), on, "Switch"));
    };

    // Drawn, but nothing touched.
    EXPECT_GT(gui.Frame(kAway, false, pass), 0);
    EXPECT_FALSE(slid.back());
    EXPECT_EQ(value, 0.5f);

    // Pressed at the slider's right end, then dragged past its left end: each move writes the value
    // (held within the range) and reports the change; holding still reports none.
    gui.Frame(ImVec2(229, 25), true, pass);
    EXPECT_TRUE(slid.back());
    EXPECT_EQ(value, 1.0f);
    gui.Frame(ImVec2(40, 25), true, pass);
    EXPECT_TRUE(slid.back());
    EXPECT_EQ(value, 0.0f);
    gui.Frame(ImVec2(40, 25), true, pass);
    EXPECT_FALSE(slid.back());
    gui.Frame(ImVec2(40, 25), false, pass);

    // The toggle flips on its click.
    toggled.clear();
    gui.Click(ImVec2(18, 240), pass);
    EXPECT_EQ(toggled, (std::vector<bool>{false, true}));
    EXPECT_TRUE(on);
    EXPECT_EQ(value, 0.0f);
}

// A truck with its rig and the rig's developer-panel listing.
struct RigScene {
    Engine engine;
    GameObject* truck = nullptr;
    SuspensionOffroadCar* rig = nullptr;

    RigScene() {
        engine.RegisterScene(0, "Garage", [this](Scene& s) {
            truck = s.CreateObject("Truck");
            std::vector<WheelCollider*> wheels;
            for (int i = 0; i < 4; ++i) {
                GameObject* w = s.CreateObject("WheelCollider" + std::to_string(i), &truck->transform());
                w->transform().SetLocalPosition(glm::vec3(i % 2 == 0 ? -0.85f : 0.85f, -0.35f, i < 2 ? 1.4f : -1.4f));
                wheels.push_back(w->AddComponent<WheelCollider>());
            }
            rig = BuildSuspensionRig(*truck, wheels, SuspensionRigDef{});
            truck->AddComponent<SuspensionTuningPanel>();
        });
        engine.StartScene(0);
    }
    DevGui& gui() { return engine.System<DevGui>(); }
};

TEST(ImGuiTuningPanel, RigIsListedWhileActiveAndItsPanelRebuildsTheRig) {
    RigScene w;
    ASSERT_NE(w.rig, nullptr);
    ASSERT_EQ(w.gui().panels().size(), 1u);
    const DevGui::Entry entry = w.gui().panels()[0];
    EXPECT_EQ(entry.name, "Suspension");
    ASSERT_TRUE(entry.onOff);

    HeadlessImGui imgui;
    // Hidden until the inspector's switch turns ShowGUI on.
    EXPECT_EQ(imgui.Frame(kAway, false, entry.panel), 0);
    entry.onOff.set(true);
    EXPECT_TRUE(w.rig->ShowGUI);
    EXPECT_GT(imgui.Frame(kAway, false, entry.panel), 0);

    // "Wheels radius" is the fifth row: dragging it to its right end rebuilds the wheels at 1.5.
    imgui.Frame(ImVec2(229, 105), true, entry.panel);
    imgui.Frame(ImVec2(229, 105), false, entry.panel);
    EXPECT_FLOAT_EQ(w.rig->WheelsRadius, 1.5f);
    for (const OffroadWheel& wheel : w.rig->Wheels) {
        EXPECT_FLOAT_EQ(wheel.Wheel.get()->transform().localScale().x, 1.5f);
        EXPECT_FLOAT_EQ(wheel.wheelCollider.get()->radius, 0.6f);
    }

    // Off the list while the truck is inactive, back when it returns, gone with it.
    w.truck->SetActive(false);
    EXPECT_TRUE(w.gui().panels().empty());
    w.truck->SetActive(true);
    EXPECT_EQ(w.gui().panels().size(), 1u);
    w.engine.Destroy(w.truck);
    w.engine.RunFrames(1);
    EXPECT_TRUE(w.gui().panels().empty());
}

}  // namespace
