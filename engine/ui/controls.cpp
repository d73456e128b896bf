/*
 * Implements pointer handling for buttons and sliders, and the arithmetic between a slider's
 * value, its bounds and its rectangle. Pointer events update the pressed state and fire listeners;
 * on a slider the position also becomes a value through ValueAt and goes to SetValue. The bound
 * setters pass through SetValue too, so constraining and notifying happen in one place. FillRect
 * and HandleRect go the other way, from value to drawing geometry.
 */
#include "engine/ui/controls.h"

#include <algorithm>
#include <cmath>

#include "engine/core/engine.h"

namespace rb {

void Selectable::SetInteractable(bool on) {
    interactable_ = on;
    // Drops a press in progress without firing onPointerUp; a slider being dragged stops following
    // the pointer.
    if (!on) pressed_ = false;
}

void Selectable::PointerDown(const PointerEvent&) {
    pressed_ = true;
    Fire(onPointerDown, "onPointerDown");
}

void Selectable::PointerUp(const PointerEvent&) {
    pressed_ = false;
    Fire(onPointerUp, "onPointerUp");
}

void Button::PointerClick(const PointerEvent&) { Fire(onClick, "onClick"); }

GameObject* Button::FindChild(std::string_view name) const {
    if (Transform* t = transform().Find(name)) return &t->gameObject();
    // Searches level by level, so the shallowest match wins. Whole names are compared here, so a
    // path such as "a/b" can only be resolved by the lookup above.
    std::vector<Transform*> level = transform().children();
    while (!level.empty()) {
        std::vector<Transform*> next;
        for (Transform* t : level) {
            if (t->gameObject().name() == name) return &t->gameObject();
            next.insert(next.end(), t->children().begin(), t->children().end());
        }
        level = std::move(next);
    }
    return nullptr;
}

float Slider::Constrain(float v) const {
    // Ordering the bounds first lets min exceed max, for instance while both are being changed in
    // turn; std::clamp requires lo <= hi.
    const float lo = std::min(min_, max_);
    const float hi = std::max(min_, max_);
    v = std::clamp(v, lo, hi);
    if (whole_) v = std::round(v);
    return v;
}

void Slider::SetValueWithoutNotify(float v) {
    if (std::isnan(v)) return;
    value_ = Constrain(v);
}

void Slider::SetValue(float v) {
    // A NaN would pass through the clamp and then differ even from itself, so every later set
    // would fire.
    if (std::isnan(v)) return;
    const float next = Constrain(v);
    if (next == value_) return;
    // Stored before firing, so listeners read the new value, and one that sets the same value
    // again stops at the test above.
    value_ = next;
    Fire(onValueChanged, "onValueChanged", value_);
}

void Slider::SetMinValue(float v) {
    if (std::isnan(v)) return;
    min_ = v;
    // Applies the new bound to the current value: raising min to 0.5 with a value of 0.2 and a max
    // of 1 moves it to 0.5 and fires.
    SetValue(value_);
}

void Slider::SetMaxValue(float v) {
    if (std::isnan(v)) return;
    max_ = v;
    SetValue(value_);
}

void Slider::SetWholeNumbers(bool on) {
    whole_ = on;
    SetValue(value_);
}

float Slider::normalizedValue() const {
    if (max_ == min_) return 0.0f;
    return std::clamp((value_ - min_) / (max_ - min_), 0.0f, 1.0f);
}

void Slider::SetNormalizedValue(float t) {
    if (std::isnan(t)) return;
    SetValue(min_ + (max_ - min_) * std::clamp(t, 0.0f, 1.0f));
}

float Slider::ValueAt(glm::vec2 p) const {
    const UiRect r = LayoutOf(gameObject()).rect;
    float t = 0.0f;
    // With x 100, width 200 and bounds 0 to 10, a point at x 150 gives 2.5 left to right and 7.5
    // right to left. A rectangle without extent gives min.
    switch (direction) {
        case SliderDirection::LeftToRight: t = r.width > 0 ? (p.x - r.x) / r.width : 0.0f; break;
        case SliderDirection::RightToLeft: t = r.width > 0 ? 1.0f - (p.x - r.x) / r.width : 0.0f; break;
        case SliderDirection::BottomToTop: t = r.height > 0 ? (p.y - r.y) / r.height : 0.0f; break;
        case SliderDirection::TopToBottom: t = r.height > 0 ? 1.0f - (p.y - r.y) / r.height : 0.0f; break;
    }
    return Constrain(min_ + (max_ - min_) * std::clamp(t, 0.0f, 1.0f));
}

UiRect Slider::FillRect(const UiRect& r) const {
    const float t = normalizedValue();
    switch (direction) {
        case SliderDirection::LeftToRight: return {r.x, r.y, r.width * t, r.height};
        // The right edge stays fixed: x 100, width 200 and t 0.25 give a fill from 250 to 300.
        case SliderDirection::RightToLeft: return {r.x + r.width * (1.0f - t), r.y, r.width * t, r.height};
        case SliderDirection::BottomToTop: return {r.x, r.y, r.width, r.height * t};
        case SliderDirection::TopToBottom: return {r.x, r.y + r.height * (1.0f - t), r.width, r.height * t};
    }
    return r;
}

UiRect Slider::HandleRect(const UiRect& r) const {
    const UiRect f = FillRect(r);
    const bool horizontal = direction == SliderDirection::LeftToRight || direction == SliderDirection::RightToLeft;
    const float side = horizontal ? r.height : r.width;
    glm::vec2 c = r.center();
    switch (direction) {
        case SliderDirection::LeftToRight: c.x = f.x + f.width; break;
        case SliderDirection::RightToLeft: c.x = f.x; break;
        case SliderDirection::BottomToTop: c.y = f.y + f.height; break;
        case SliderDirection::TopToBottom: c.y = f.y; break;
    }
    // A square as wide as the slider is thick, centred on the moving end of the fill, so half of
    // it sticks out at either limit.
    return {c.x - side * 0.5f, c.y - side * 0.5f, side, side};
}

void Slider::PointerDown(const PointerEvent& e) {
    Selectable::PointerDown(e);
    // The base call comes first, so onPointerDown listeners run before the value changes.
    // Automated events leave the value alone.
    if (!e.automated) SetValue(ValueAt(e.position));
}

void Slider::PointerDrag(const PointerEvent& e) {
    if (isPressed() && !e.automated) SetValue(ValueAt(e.position));
}

}  // namespace rb
