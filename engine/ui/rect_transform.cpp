/*
 * Turns anchored rectangles into screen pixels by recursion. LayoutOf climbs the transform parents
 * until it meets a root canvas, which stands for the whole screen, and ChildLayout then works out
 * one object per step on the way back down. Nothing is cached, so each query walks the chain again
 * and sees the current values.
 */
#include "engine/ui/rect_transform.h"

#include "engine/core/scene.h"
#include "engine/ui/canvas.h"
#include "engine/ui/ui_system.h"

namespace rb {

void RectTransform::Stretch(float inset) {
    anchorMin = glm::vec2(0.0f);
    anchorMax = glm::vec2(1.0f);
    pivot = glm::vec2(0.5f);
    // With the anchors at 0 and 1 sizeDelta adds to the parent's size, so an inset of 10 gives
    // -20, which is 10 units off each side.
    sizeDelta = glm::vec2(-2.0f * inset);
    anchoredPosition = glm::vec2(0.0f);
}

void RectTransform::Place(glm::vec2 anchorAndPivot, glm::vec2 size, glm::vec2 offset) {
    anchorMin = anchorMax = pivot = anchorAndPivot;
    sizeDelta = size;
    anchoredPosition = offset;
}

UiRect RectTransform::screenRect() const { return LayoutOf(gameObject()).rect; }
UiLayout RectTransform::layout() const { return LayoutOf(gameObject()); }

UiLayout ChildLayout(const UiLayout& parent, const GameObject& child) {
    UiLayout out;
    out.canvas = parent.canvas;
    const glm::vec2 scale(child.transform().localScale());
    const glm::vec2 pmin = parent.rect.min();
    const glm::vec2 psize = parent.rect.size();
    glm::vec2 size = psize;
    glm::vec2 pivot(0.5f);
    glm::vec2 pivotPos = parent.rect.center();
    if (const auto* rt = child.GetComponent<RectTransform>()) {
        const glm::vec2 amin = pmin + psize * rt->anchorMin;
        const glm::vec2 amax = pmin + psize * rt->anchorMax;
        pivot = rt->pivot;
        size = (amax - amin) + rt->sizeDelta * parent.unit;
        // The pivot picks the reference point between the anchors: anchors at 100 and 300 pixels
        // with pivot 0.25 give 150, before the offset is added.
        pivotPos = amin + (amax - amin) * pivot + rt->anchoredPosition * parent.unit;
    }
    size *= scale;
    // The pivot point stays put while the size scales: 200 wide at pivot 0.5 starts 100 left of
    // it, and at scale 2 starts 200 left.
    const glm::vec2 min = pivotPos - size * pivot;
    out.rect = UiRect{min.x, min.y, size.x, size.y};
    out.unit = parent.unit * scale;
    return out;
}

UiLayout LayoutOf(const GameObject& obj) {
    if (const auto* canvas = obj.GetComponent<Canvas>(); canvas && canvas->isRootCanvas()) {
        UiLayout l;
        const float s = canvas->scaleFactor();
        const glm::vec2 screen = obj.scene().engine().System<UiSystem>().screenSize();
        l.rect = UiRect{0.0f, 0.0f, screen.x, screen.y};
        l.unit = glm::vec2(s);
        l.canvas = canvas;
        return l;
    }
    const Transform* parent = obj.transform().parent();
    if (!parent) return {};
    const UiLayout pl = LayoutOf(parent->gameObject());
    // A chain that ends without a root canvas yields a null canvas, and each level passes that on
    // as an empty layout.
    if (!pl.onCanvas()) return {};
    return ChildLayout(pl, obj);
}

}  // namespace rb
