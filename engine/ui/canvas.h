#pragma once
#include <glm/glm.hpp>

#include "engine/core/game_object.h"

namespace rb {

enum class CanvasScaleMode {
    ConstantPixelSize,    // one canvas unit is `constantScaleFactor` screen pixels
    ScaleWithScreenSize,  // the reference resolution is scaled to the screen
};

// The root of a UI tree, drawn over the 3D picture and covering the whole screen. Canvases draw in
// ascending sortOrder (equal orders in the order they were made); within a canvas, parents draw before
// their children and later siblings over earlier ones. A Canvas below another Canvas is a plain part
// of that tree.
class Canvas : public Component {
public:
    int sortOrder = 0;
    CanvasScaleMode scaleMode = CanvasScaleMode::ScaleWithScreenSize;
    glm::vec2 referenceResolution{1280.0f, 720.0f};
    // 0 scales by width alone, 1 by height alone; between, the two are mixed on a log scale so a
    // screen twice as wide and as high as the reference is exactly twice the size.
    float matchWidthOrHeight = 0.5f;
    float constantScaleFactor = 1.0f;

    // Screen pixels per canvas unit at the engine's current screen size.
    float scaleFactor() const;
    // The canvas size in canvas units (the screen size divided by the scale factor).
    glm::vec2 size() const;
    // Between screen pixels and canvas units (both from the lower-left corner).
    glm::vec2 ScreenToCanvas(glm::vec2 screenPoint) const { return screenPoint / scaleFactor(); }
    glm::vec2 CanvasToScreen(glm::vec2 canvasPoint) const { return canvasPoint * scaleFactor(); }
    // True when no ancestor carries a Canvas.
    bool isRootCanvas() const;

    static float ScaleFor(glm::vec2 screen, glm::vec2 reference, float matchWidthOrHeight);
};

}  // namespace rb
