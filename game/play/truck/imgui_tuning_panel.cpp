#include "game/play/truck/imgui_tuning_panel.h"

#include <imgui.h>

#include <algorithm>

#include "engine/core/engine.h"
#include "engine/core/scene.h"
#include "engine/platform/dev_gui.h"

namespace rb::game {

namespace {

const ImVec4 kWhite(1.0f, 1.0f, 1.0f, 1.0f);

}  // namespace

ImGuiTuningPanelUi::ImGuiTuningPanelUi(std::string id) : id_(std::move(id)) {}

ImGuiTuningPanelUi::~ImGuiTuningPanelUi() { Finish(); }

void ImGuiTuningPanelUi::Finish() {
    if (!open_) return;
    ImGui::End();
    open_ = false;
}

void ImGuiTuningPanelUi::Box(const glm::vec4& rect) {
    if (!ImGui::GetCurrentContext()) return;
    Finish();
    ImGui::SetNextWindowPos(ImVec2(rect.x, rect.y));
    ImGui::SetNextWindowSize(ImVec2(rect.z, rect.w));
    // The controls' rectangles are the layout: no padding or scrolling of ImGui's own moves them.
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0, 0));
    ImGui::PushStyleVar(ImGuiStyleVar_WindowRounding, 0.0f);
    const std::string name = id_ + "##box" + std::to_string(windows_++);
    ImGui::Begin(name.c_str(), nullptr,
                 ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoSavedSettings |
                     ImGuiWindowFlags_NoScrollWithMouse);
    ImGui::PopStyleVar(2);
    open_ = true;
}

bool ImGuiTuningPanelUi::Ready() {
    if (!ImGui::GetCurrentContext()) return false;
    if (open_) return true;
    ImGui::SetNextWindowPos(ImVec2(0, 0));
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0, 0));
    const std::string name = id_ + "##free" + std::to_string(windows_++);
    ImGui::Begin(name.c_str(), nullptr,
                 ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoBackground | ImGuiWindowFlags_NoMove |
                     ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_AlwaysAutoResize);
    ImGui::PopStyleVar();
    open_ = true;
    return true;
}

void ImGuiTuningPanelUi::Label(const glm::vec4& rect, const std::string& text) {
    if (!Ready()) return;
    ImGui::SetCursorScreenPos(ImVec2(rect.x, rect.y));
    ImGui::PushStyleColor(ImGuiCol_Text, kWhite);
    ImGui::TextUnformatted(text.c_str());
    ImGui::PopStyleColor();
}

bool ImGuiTuningPanelUi::HorizontalSlider(const glm::vec4& rect, float& value, float min, float max) {
    if (!Ready()) return false;
    ImGui::SetCursorScreenPos(ImVec2(rect.x, rect.y));
    ImGui::SetNextItemWidth(rect.z);
    // A slim bar at the top of its rectangle: the rows are as far apart as the rectangles are tall,
    // so full-height bars would run together into one block.
    const float padY = std::clamp((rect.w - ImGui::GetFontSize()) * 0.5f, 0.0f, 1.0f);
    ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, ImVec2(ImGui::GetStyle().FramePadding.x, padY));
    ImGui::PushID(controls_++);
    const bool changed = ImGui::SliderFloat("##slider", &value, min, max, "%.3f", ImGuiSliderFlags_AlwaysClamp);
    ImGui::PopID();
    ImGui::PopStyleVar();
    return changed;
}

bool ImGuiTuningPanelUi::Toggle(const glm::vec4& rect, bool& on, const std::string& text) {
    if (!Ready()) return false;
    ImGui::SetCursorScreenPos(ImVec2(rect.x, rect.y));
    ImGui::PushStyleColor(ImGuiCol_Text, kWhite);
    ImGui::PushID(controls_++);
    const bool changed = ImGui::Checkbox(text.c_str(), &on);
    ImGui::PopID();
    ImGui::PopStyleColor();
    return changed;
}

// ---- the rig's entry in the developer panels

void SuspensionTuningPanel::OnEnable() {
    if (id_) return;
    SuspensionOffroadCar* found = GetComponent<SuspensionOffroadCar>();
    if (!found) return;
    Ref<SuspensionOffroadCar> rig(found);
    DevGui& gui = gameObject().scene().engine().System<DevGui>();
    // Each listing's windows get their own name, so two listed rigs never share one window.
    static int listings = 0;
    const int id = gui.Add(
        "Suspension",
        [rig, windows = "Suspension##" + std::to_string(++listings)] {
            SuspensionOffroadCar* r = rig.get();
            if (!r || !r->ShowGUI) return;
            ImGuiTuningPanelUi ui(windows);
            r->DrawTuningPanel(ui);
        },
        DevGui::Switch{[rig] { return rig && rig->ShowGUI; },
                       [rig](bool on) {
                           if (SuspensionOffroadCar* r = rig.get()) r->ShowGUI = on;
                       }});
    id_ = id;
}

void SuspensionTuningPanel::Unregister() {
    if (!id_) return;
    // The engine's systems outlive its scenes, so the list is still there while objects go.
    if (DevGui* gui = gameObject().scene().engine().FindSystem<DevGui>()) gui->Remove(id_);
    id_ = 0;
}

}  // namespace rb::game
