#pragma once
#include <string>

#include <glm/glm.hpp>

#include "engine/core/game_object.h"
#include "game/play/truck/suspension_offroad_car.h"

namespace rb::game {

// TuningPanelUi on Dear ImGui, for one drawing pass inside an open ImGui frame (a DevGui panel).
// Rectangles are display pixels from the top-left. Box opens a fixed, undecorated window at its
// rectangle and the controls after it sit inside at their own rectangles; the window closes at the
// next Box or when the pass ends (Finish, or the destructor). Controls drawn before any Box go into a
// window without background that grows around them. Without an ImGui context nothing is drawn and
// nothing changes.
class ImGuiTuningPanelUi : public TuningPanelUi {
public:
    // `id` names the pass's windows; give every panel drawn in a frame its own.
    explicit ImGuiTuningPanelUi(std::string id);
    ~ImGuiTuningPanelUi() override;
    ImGuiTuningPanelUi(const ImGuiTuningPanelUi&) = delete;
    ImGuiTuningPanelUi& operator=(const ImGuiTuningPanelUi&) = delete;

    void Box(const glm::vec4& rect) override;
    void Label(const glm::vec4& rect, const std::string& text) override;
    bool HorizontalSlider(const glm::vec4& rect, float& value, float min, float max) override;
    bool Toggle(const glm::vec4& rect, bool& on, const std::string& text) override;
    void Finish();

private:
    bool Ready();  // a window is open to draw into; false without an ImGui context
    std::string id_;
    bool open_ = false;
    int windows_ = 0;
    int controls_ = 0;  // ids follow the drawing order, which every pass repeats
};

// Lists the rig on its object in the developer panels (DevGui) while the object is active: the
// inspector (F1) gets a "Suspension" check box that switches the rig's ShowGUI, and while that is on
// the rig's tuning panel is drawn. Leaves the list when the object goes inactive or away.
class SuspensionTuningPanel : public Behaviour {
public:
    SuspensionTuningPanel() = default;
    // A copy registers on its own when it is enabled.
    SuspensionTuningPanel(const SuspensionTuningPanel& o) : Behaviour(o) {}

    void OnEnable() override;
    void OnDisable() override { Unregister(); }
    void OnDestroy() override { Unregister(); }
    bool WantsUpdate() const override { return false; }

    // The DevGui id while listed, else 0.
    int panelId() const { return id_; }

private:
    void Unregister();
    int id_ = 0;
};

}  // namespace rb::game
