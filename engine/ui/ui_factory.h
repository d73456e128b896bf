#pragma once
#include <glm/glm.hpp>
#include <string>

#include "engine/core/scene.h"
#include "engine/ui/canvas.h"
#include "engine/ui/controls.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_transform.h"

namespace rb {

// Where a new UI object goes: anchored and pivoted at one point of its parent (0..1 each), with a
// size and an offset from that point, in canvas units.
struct UiPlace {
    glm::vec2 anchor{0.5f};
    glm::vec2 size{160.0f, 60.0f};
    glm::vec2 offset{0.0f};
};

// Builders for scene set-up code and tests; each makes one named object (and a label child for
// buttons) with the usual components, active, as the last child of `parent`.
GameObject* MakeCanvas(Scene& scene, std::string name, int sortOrder = 0);
// Fills its parent. A blocking panel takes the pointer over its area; a notice that only informs does not.
GameObject* MakePanel(GameObject& parent, std::string name, glm::vec4 color, bool blocksPointer = true);
GameObject* MakeImage(GameObject& parent, std::string name, const UiPlace& place, glm::vec4 color);
GameObject* MakeText(GameObject& parent, std::string name, const UiPlace& place, std::string text, int fontSize = 24);
// An image with a Button and a centred label child named `labelName`.
GameObject* MakeButton(GameObject& parent, std::string name, const UiPlace& place, std::string label,
                       std::string labelName = "Label");
GameObject* MakeSlider(GameObject& parent, std::string name, const UiPlace& place, float minValue, float maxValue,
                       float value);

}  // namespace rb
