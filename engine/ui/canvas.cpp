/*
 * Works out how many screen pixels one canvas unit takes, and from that the canvas size, using the
 * UI system's current screen size on each call.
 */
#include "engine/ui/canvas.h"

#include <algorithm>
#include <cmath>

#include "engine/core/scene.h"
#include "engine/ui/ui_system.h"

namespace rb {

float Canvas::ScaleFor(glm::vec2 screen, glm::vec2 reference, float match) {
    // The logarithms below need positive ratios, so an empty screen or reference falls back to a
    // scale of 1.
    if (screen.x <= 0.0f || screen.y <= 0.0f || reference.x <= 0.0f || reference.y <= 0.0f) return 1.0f;
    const float logW = std::log2(screen.x / reference.x);
    const float logH = std::log2(screen.y / reference.y);
    const float m = std::clamp(match, 0.0f, 1.0f);
    // A 2560x720 screen against 1280x720 has logs 1 and 0; a match of 0.5 gives 2^0.5, about 1.41.
    return std::exp2(logW + (logH - logW) * m);
}

float Canvas::scaleFactor() const {
    if (scaleMode == CanvasScaleMode::ConstantPixelSize) return constantScaleFactor > 0.0f ? constantScaleFactor : 1.0f;
    const glm::vec2 screen = gameObject().scene().engine().System<UiSystem>().screenSize();
    return ScaleFor(screen, referenceResolution, matchWidthOrHeight);
}

glm::vec2 Canvas::size() const {
    const glm::vec2 screen = gameObject().scene().engine().System<UiSystem>().screenSize();
    return screen / scaleFactor();
}

bool Canvas::isRootCanvas() const {
    for (const Transform* t = transform().parent(); t; t = t->parent())
        if (t->gameObject().GetComponent<Canvas>()) return false;
    return true;
}

}  // namespace rb
