#pragma once
#include <glm/glm.hpp>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/game_object.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/rich_text.h"

namespace rb {

// Something a canvas draws. An enabled graphic of an object active in the hierarchy is drawn; when it
// is also a raycast target it takes the pointer over its rectangle, shielding whatever lies below.
// Notices that only inform turn raycastTarget off.
class Graphic : public Component {
public:
    glm::vec4 color{1.0f};
    bool raycastTarget = true;

    bool enabled() const { return enabled_; }
    void SetEnabled(bool e) { enabled_ = e; }
    // Drawn now: enabled, and its object active in the hierarchy.
    bool isDrawn() const;
    // Takes the pointer now: drawn and a raycast target.
    bool takesPointer() const { return raycastTarget && isDrawn(); }

private:
    bool enabled_ = true;
};

// A region of a texture. The texture itself belongs to the renderer; the UI only keeps its handle.
struct Sprite {
    std::string name;
    unsigned texture = 0;             // renderer handle; 0: none
    glm::vec2 textureSize{0.0f};      // pixels
    UiRect rect;                      // the region, in texture pixels from the lower-left corner
    glm::vec2 pivot{0.5f};            // fraction of `rect`
};

// A rectangle filled with a colour, or with a sprite tinted by the colour. A panel is an object with
// a RectTransform and an Image.
class Image : public Graphic {
public:
    std::shared_ptr<const Sprite> sprite;
    bool preserveAspect = false;
    // Rounded corners, in canvas units (a plain fill only; a sprite keeps its own shape). The
    // rectangle, and so the pointer's area, stays the whole rectangle.
    float cornerRadius = 0.0f;
};

enum class TextAnchor {
    UpperLeft, UpperCenter, UpperRight,
    MiddleLeft, MiddleCenter, MiddleRight,
    LowerLeft, LowerCenter, LowerRight,
};

// A label. Its string keeps the mark-up exactly as set (that is what automation compares); the runs
// are the parsed, coloured pieces the renderer draws. Labels do not take the pointer unless asked, so
// the label of a button never stands in its way.
class Text : public Graphic {
public:
    Text() { raycastTarget = false; color = glm::vec4(0.196f, 0.196f, 0.196f, 1.0f); }

    int fontSize = 14;  // canvas units
    TextAnchor alignment = TextAnchor::UpperLeft;
    bool richText = true;  // off: the mark-up shows as typed

    const std::string& text() const { return text_; }
    void SetText(std::string text) { text_ = std::move(text); }
    // The text in runs of one style, for drawing.
    std::vector<TextRun> Runs() const;
    // What the player reads: the text without its mark-up.
    std::string PlainText() const;

private:
    std::string text_;
};

}  // namespace rb
