#pragma once
#include <glm/glm.hpp>

#include "engine/core/engine.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/ui_event.h"

namespace rb {

// What the UI system tells a control about the pointer.
struct PointerEvent {
    glm::vec2 position{0.0f};  // screen pixels
    bool automated = false;    // from an automation step: no position-dependent behaviour
};

// A control that takes pointer events: buttons and sliders. The pointer reaches it through a raycast
// target on its object or below it (its image, a label that opted in). A control that is not
// interactable still shields what lies below it but gets no events.
class Selectable : public Component {
public:
    Selectable() = default;
    // A copy keeps settings and listeners, never the pressed state.
    Selectable(const Selectable& o)
        : Component(o), onPointerDown(o.onPointerDown), onPointerUp(o.onPointerUp), interactable_(o.interactable_) {}

    UiEvent<> onPointerDown;
    UiEvent<> onPointerUp;

    bool interactable() const { return interactable_; }
    void SetInteractable(bool on);
    // A pointer went down on it and has not come up yet (the pressed look).
    bool isPressed() const { return pressed_; }

    // Called by the UI system.
    virtual void PointerDown(const PointerEvent& e);
    virtual void PointerUp(const PointerEvent& e);
    virtual void PointerDrag(const PointerEvent&) {}
    virtual void PointerClick(const PointerEvent&) {}

protected:
    // Calls each listener of `event`; one that throws is reported through the engine and the others
    // still run.
    template <class... Args>
    void Fire(const UiEvent<Args...>& event, const char* what, Args... args);

private:
    bool interactable_ = true;
    bool pressed_ = false;
};

// A clickable control. A click is a press and a release on the same button; automation's `click`
// step is exactly that. Events in order: onPointerDown, onPointerUp, onClick.
class Button : public Selectable {
public:
    UiEvent<> onClick;

    void PointerClick(const PointerEvent& e) override;
    // A child by name (or path "a/b"), searched below the direct children too; inactive ones included.
    GameObject* FindChild(std::string_view name) const;
};

enum class SliderDirection { LeftToRight, RightToLeft, BottomToTop, TopToBottom };

// A value between minValue and maxValue, set by dragging along the slider's rectangle or from code.
// onValueChanged fires whenever the value changes, whatever changed it.
class Slider : public Selectable {
public:
    UiEvent<float> onValueChanged;
    SliderDirection direction = SliderDirection::LeftToRight;
    glm::vec4 fillColor{1.0f};
    glm::vec4 handleColor{1.0f};

    float minValue() const { return min_; }
    float maxValue() const { return max_; }
    bool wholeNumbers() const { return whole_; }
    float value() const { return value_; }
    // Setting a bound or wholeNumbers keeps the value inside; a change fires onValueChanged.
    void SetMinValue(float v);
    void SetMaxValue(float v);
    void SetWholeNumbers(bool on);
    void SetValue(float v);
    void SetValueWithoutNotify(float v);
    float normalizedValue() const;  // 0 at min, 1 at max
    void SetNormalizedValue(float t);
    // The value the point stands for along the slider's rectangle.
    float ValueAt(glm::vec2 screenPoint) const;

    // Drawing geometry inside the slider's rectangle: the filled part and the handle.
    UiRect FillRect(const UiRect& sliderRect) const;
    UiRect HandleRect(const UiRect& sliderRect) const;

    void PointerDown(const PointerEvent& e) override;
    void PointerDrag(const PointerEvent& e) override;

private:
    float Constrain(float v) const;
    float min_ = 0.0f;
    float max_ = 1.0f;
    bool whole_ = false;
    float value_ = 0.0f;
};

template <class... Args>
void Selectable::Fire(const UiEvent<Args...>& event, const char* what, Args... args) {
    Engine& engine = gameObject().scene().engine();
    for (const auto& listener : event.Snapshot()) engine.SafeCall(*this, what, [&] { listener(args...); });
}

}  // namespace rb
