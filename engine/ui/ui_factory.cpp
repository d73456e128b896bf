/*
 * Assembles UI objects from their usual components. The child builders start from MakeRect, which
 * creates the object under its parent on the UI layer with a placed RectTransform, and then add
 * graphics or a control. MakeCanvas goes to the scene directly, since a canvas made here has no
 * parent.
 */
#include "engine/ui/ui_factory.h"

namespace rb {

namespace {
GameObject* MakeRect(GameObject& parent, std::string name, const UiPlace& place) {
    GameObject* g = parent.scene().CreateObject(std::move(name), &parent.transform());
    g->SetLayer(5);  // "UI"
    g->AddComponent<RectTransform>()->Place(place.anchor, place.size, place.offset);
    return g;
}
}  // namespace

GameObject* MakeCanvas(Scene& scene, std::string name, int sortOrder) {
    GameObject* g = scene.CreateObject(std::move(name));
    g->SetLayer(5);
    g->AddComponent<RectTransform>();
    g->AddComponent<Canvas>()->sortOrder = sortOrder;
    return g;
}

GameObject* MakePanel(GameObject& parent, std::string name, glm::vec4 color, bool blocksPointer) {
    GameObject* g = MakeRect(parent, std::move(name), {});
    // Replaces the 160 by 60 placement that the empty UiPlace gave, so the panel follows its
    // parent's size.
    g->GetComponent<RectTransform>()->Stretch();
    auto* img = g->AddComponent<Image>();
    img->color = color;
    // RaycastAt skips graphics with this flag off, so a panel that does not block lets the pointer
    // reach what lies beneath it.
    img->raycastTarget = blocksPointer;
    return g;
}

GameObject* MakeImage(GameObject& parent, std::string name, const UiPlace& place, glm::vec4 color) {
    GameObject* g = MakeRect(parent, std::move(name), place);
    g->AddComponent<Image>()->color = color;
    return g;
}

GameObject* MakeText(GameObject& parent, std::string name, const UiPlace& place, std::string text, int fontSize) {
    GameObject* g = MakeRect(parent, std::move(name), place);
    auto* t = g->AddComponent<Text>();
    t->SetText(std::move(text));
    t->fontSize = fontSize;
    t->alignment = TextAnchor::MiddleCenter;
    return g;
}

GameObject* MakeButton(GameObject& parent, std::string name, const UiPlace& place, std::string label,
                       std::string labelName) {
    GameObject* g = MakeRect(parent, std::move(name), place);
    g->AddComponent<Image>();
    g->AddComponent<Button>();
    // The label sits below the button in the hierarchy, so a pointer hit on the label's graphic
    // still finds the Button: ControlFor climbs from the graphic to the nearest control.
    GameObject* l = MakeText(*g, std::move(labelName), {}, std::move(label));
    l->GetComponent<RectTransform>()->Stretch();
    return g;
}

GameObject* MakeSlider(GameObject& parent, std::string name, const UiPlace& place, float minValue, float maxValue,
                       float value) {
    GameObject* g = MakeRect(parent, std::move(name), place);
    g->AddComponent<Image>()->color = glm::vec4(0.25f, 0.25f, 0.25f, 1.0f);
    auto* s = g->AddComponent<Slider>();
    s->SetMinValue(minValue);
    s->SetMaxValue(maxValue);
    // The limits go in before the value, so the value meets the requested range and not the
    // slider's defaults.
    s->SetValueWithoutNotify(value);
    return g;
}

}  // namespace rb
