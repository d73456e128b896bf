#pragma once
#include <memory>
#include <string>

#include "engine/core/engine.h"
#include "engine/render/font.h"
#include "engine/render/overlay.h"
#include "engine/render/texture.h"
#include "engine/ui/graphic.h"
#include "engine/ui/ui_system.h"

namespace rb {

// Textures the UI refers to by number (Sprite::texture). Process-wide like the sprites that hold the
// numbers; 0 is never a texture.
struct UiTextures {
    static unsigned Register(std::shared_ptr<Texture> texture);
    static std::shared_ptr<Texture> Find(unsigned handle);
    static void Release(unsigned handle);
};

// A sprite showing all of a texture (or the given region, in texture pixels from the lower-left).
std::shared_ptr<Sprite> MakeSprite(std::shared_ptr<Texture> texture, std::string name = {});
std::shared_ptr<Sprite> MakeSprite(std::shared_ptr<Texture> texture, const UiRect& region, std::string name = {});

// The spans and text block a label is drawn with, at `unit` screen pixels per canvas unit.
void UiTextSpans(const Text& text, float unit, std::vector<TextSpan>& spans, TextBlock& block);
// The size a label takes when the pass draws it in `rect` (screen pixels, lines broken at its width):
// its widest line and the height of its lines. Zero when no font could be read.
glm::vec2 MeasureUiText(const Text& text, const UiRect& rect, glm::vec2 unit);

// Looks the UI draws with, for the pressed and disabled states of buttons and sliders.
struct UiLook {
    glm::vec4 pressedTint{0.78f, 0.78f, 0.78f, 1.0f};
    glm::vec4 disabledTint{0.78f, 0.78f, 0.78f, 0.5f};
};

// Draws the UI model (canvases, panels, images with sprites, rich text, buttons, sliders) into the
// renderer's overlay every frame, and keeps the UI's screen size equal to the renderer's.
class UiPass : public EngineSystem {
public:
    UiPass();
    ~UiPass() override;
    // Adds the pass to the engine's renderer (once; later calls return the same pass).
    static UiPass& Install(Engine& engine);

    UiLook look;
    // Fills the batch with the UI as it is now, for a screen of that size in pixels.
    void Build(OverlayBatch& batch, glm::ivec2 screenSize);

private:
    Engine* engine_ = nullptr;
    int layer_ = 0;
};

// Menu navigation with a game controller: the d-pad moves a focus frame between the buttons and
// sliders that take the pointer (the nearest one in that direction), A clicks the focused control,
// left and right move a focused slider by a tenth of its range, and B presses Escape for one frame
// (the game's way back). The frame hides again when the mouse or a finger moves.
class UiGamepadNavigation : public EngineSystem {
public:
    static UiGamepadNavigation& Install(Engine& engine);

    glm::vec4 frameColor{1.0f, 0.82f, 0.2f, 1.0f};
    float frameWidth = 4.0f;  // pixels

    Selectable* focused() const { return showing_ ? focus_.get() : nullptr; }
    // After the UI: reads this frame's controller buttons; clicks reach the UI with the next frame.
    void OnRender() override;

private:
    struct Candidate {
        Selectable* control;
        UiRect rect;
    };
    std::vector<Candidate> Candidates() const;
    void Draw(OverlayBatch& batch, glm::ivec2 screen);

    Engine* engine_ = nullptr;
    Ref<Selectable> focus_;
    bool showing_ = false;
    bool escapeHeld_ = false;
    glm::vec2 lastPointer_{-1.0f};
};

}  // namespace rb
