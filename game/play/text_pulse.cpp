/*
 * Swells and tints a label at each whole second of real time, starting from the scale and colour
 * taken in Start, which OnDisable puts back.
 */
#include "game/play/text_pulse.h"

#include <cmath>

#include "engine/core/time.h"

#include "engine/ui/graphic.h"

namespace rb::game {

void TextPulse::Start() {
    restScale_ = transform().localScale();
    if (Text* t = GetComponent<Text>()) restColor_ = t->color;
    captured_ = true;
}

void TextPulse::Update() {
    const double phase = Time::realtimeSinceStartup() - std::floor(Time::realtimeSinceStartup());
    const float beat = static_cast<float>(std::exp(-6.0 * phase));  // a sharp swell, then rest
    transform().SetLocalScale(restScale_ * (1.0f + growth * beat));
    if (Text* t = GetComponent<Text>()) t->color = glm::mix(restColor_, pulseColor, beat);
}

void TextPulse::OnDisable() {
    // Before Start has run, the rest values are mere defaults and would overwrite the label's own
    // look.
    if (!captured_) return;
    transform().SetLocalScale(restScale_);
    if (Text* t = GetComponent<Text>()) t->color = restColor_;
}

}  // namespace rb::game
