#pragma once
#include <glm/glm.hpp>

#include "engine/core/game_object.h"

namespace rb {

class Canvas;

// An axis-aligned rectangle. Screen space is in pixels with the origin at the lower-left corner and
// y up, the way layouts are written; window backends flip their y-down pointer positions.
struct UiRect {
    float x = 0.0f;  // lower-left corner
    float y = 0.0f;
    float width = 0.0f;
    float height = 0.0f;

    glm::vec2 min() const { return {x, y}; }
    glm::vec2 max() const { return {x + width, y + height}; }
    glm::vec2 size() const { return {width, height}; }
    glm::vec2 center() const { return {x + width * 0.5f, y + height * 0.5f}; }
    bool Contains(glm::vec2 p) const { return p.x >= x && p.x <= x + width && p.y >= y && p.y <= y + height; }
    bool operator==(const UiRect&) const = default;
};

// Where a UI object sits on the screen: its rectangle, and how many screen pixels one canvas unit is
// (the canvas scale times the local scales on the way down).
struct UiLayout {
    UiRect rect;
    glm::vec2 unit{1.0f};
    const Canvas* canvas = nullptr;  // the root canvas; null when the object is on no canvas
    bool onCanvas() const { return canvas != nullptr; }
};

// The rectangle of a UI object relative to its parent's rectangle. Anchors are fractions of the
// parent's rectangle; where both anchors of an axis meet the size comes from sizeDelta alone, where
// they differ the rectangle stretches with the parent and sizeDelta adds to it. The pivot (a fraction
// of this rectangle) sits at anchoredPosition from the anchors' reference point. Sizes and positions
// are in canvas units (reference pixels). The object's local scale (x, y) scales it about the pivot.
// An object under a canvas without a RectTransform fills its parent.
class RectTransform : public Component {
public:
    glm::vec2 anchorMin{0.5f};
    glm::vec2 anchorMax{0.5f};
    glm::vec2 pivot{0.5f};
    glm::vec2 sizeDelta{100.0f};
    glm::vec2 anchoredPosition{0.0f};

    // Fills the parent, with `inset` canvas units left free on every side.
    void Stretch(float inset = 0.0f);
    // Anchors and pivot at one point of the parent (0..1 each), a fixed size, an offset from that point.
    void Place(glm::vec2 anchorAndPivot, glm::vec2 size, glm::vec2 offset = glm::vec2(0.0f));

    UiRect screenRect() const;
    UiLayout layout() const;
};

// The layout of any object: the root canvas covers the screen, everything below follows its parent.
UiLayout LayoutOf(const GameObject& obj);
// One step down: `child`'s layout given its parent's.
UiLayout ChildLayout(const UiLayout& parent, const GameObject& child);

}  // namespace rb
