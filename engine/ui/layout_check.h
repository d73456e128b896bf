#pragma once
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include <glm/glm.hpp>

#include "engine/ui/ui_system.h"

namespace rb {

// The tag of an object that shows a banner: it informs, never takes the pointer, and no control of
// the game may lie under it while it shows.
inline constexpr std::string_view kBannerTag = "Banner";

// What the layout check needs of the text renderer: the size a label takes when drawn in its
// rectangle (screen pixels: its widest line and the height of its lines).
using UiTextMeasure = std::function<glm::vec2(const Text& text, const UiRect& rect, glm::vec2 unit)>;

struct LayoutReport {
    int texts = 0;     // visible labels measured against their rectangles
    int controls = 0;  // visible controls compared with each other and with the banners
    std::vector<std::string> problems;  // one line each, naming the objects
    bool ok() const { return problems.empty(); }
};

// The screen as it is drawn now, checked for what a player would see as broken: a visible label
// wider or taller than its rectangle (or than the control it labels), two visible controls that
// overlap or touch, a visible control under a banner that shows. Visible: drawn, and not shielded by
// a graphic drawn above it that takes the pointer over all of it (an open dialog's backdrop).
// Rectangles within `tolerance` pixels of each other count as touching.
LayoutReport CheckLayout(const UiSystem& ui, const UiTextMeasure& measure, float tolerance = 1.0f);

// "a/b": an object's name with its parent's, so a button's "Label" reads as the button's.
std::string UiObjectPath(const GameObject& obj);

}  // namespace rb
