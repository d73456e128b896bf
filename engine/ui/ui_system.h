#pragma once
#include <glm/glm.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/engine.h"
#include "engine/ui/canvas.h"
#include "engine/ui/controls.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_transform.h"

namespace rb {

// One graphic to draw, back to front.
struct UiDrawItem {
    const Graphic* graphic = nullptr;
    UiRect rect;                      // screen pixels
    glm::vec2 unit{1.0f};             // screen pixels per canvas unit (for font sizes, borders)
    const Canvas* canvas = nullptr;   // the root canvas it belongs to
};

// What the pointer meets at a point: the topmost raycast target, and the control that receives the
// pointer there (the nearest control on that graphic's object or above it), if any.
struct UiHit {
    Graphic* graphic = nullptr;
    Selectable* control = nullptr;
    explicit operator bool() const { return graphic != nullptr; }
};

// The UI of the running engine: screen size, pointer dispatch, hit testing and the automation steps.
// It only reads the scene; the renderer draws from DrawList().
class UiSystem : public EngineSystem {
public:
    // Screen size in pixels (the window's drawable size); canvases scale to it. 1280×720 until set.
    void SetScreenSize(glm::vec2 pixels);
    glm::vec2 screenSize() const { return screen_; }

    // The pointer (mouse, a touch), in screen pixels with y up. Events queue and are handled in order
    // at the next frame's begin: a press goes to the topmost control under the pointer, a release to
    // the control that took the press, and a release on that same control is its click.
    void PointerMove(glm::vec2 position);
    void PointerDown(glm::vec2 position);
    void PointerUp(glm::vec2 position);
    glm::vec2 pointerPosition() const { return pointer_; }
    bool pointerHeld() const { return held_; }
    // A raycast target lies under the pointer (the world below should not react to it).
    bool IsPointerOverUi() const { return static_cast<bool>(RaycastAt(pointer_)); }

    void OnFrameBegin() override;

    // Root canvases that are active in the hierarchy, in drawing order.
    std::vector<const Canvas*> Canvases() const;
    // Every drawn graphic, back to front.
    std::vector<UiDrawItem> DrawList() const;
    // The topmost raycast target at a screen point.
    UiHit RaycastAt(glm::vec2 screenPoint) const;

    // Automation. Each finds NAME with Engine::Find (inactive objects and survivors included), checks
    // that it is an active, interactable control that is topmost at the centre of its rectangle, and
    // runs its handlers at once, inside the call. Returns "" on success, or why it failed.
    std::string Click(std::string_view name);
    std::string Press(std::string_view name);
    std::string Release(std::string_view name);
    // Pointer down on slider NAME, set VALUE (kept inside the slider's range), run one frame, pointer up.
    std::string Slide(std::string_view name, float value);
    // The text of NAME with its mark-up: its own Text, or else the first Text below it.
    std::string GetText(std::string_view name, std::string& text) const;

    // The check behind the pointer steps: "" and the control when NAME takes the pointer at its centre.
    std::string PointerTarget(std::string_view name, Selectable*& control) const;

private:
    enum class EventKind { Move, Down, Up };
    struct QueuedEvent {
        EventKind kind;
        glm::vec2 position;
    };
    void Handle(const QueuedEvent& e);

    glm::vec2 screen_{1280.0f, 720.0f};
    glm::vec2 pointer_{0.0f};
    bool held_ = false;
    Ref<Selectable> pressed_;  // the control that took the real pointer's press
    std::vector<QueuedEvent> queue_;
};

// The running engine's UI.
struct Ui {
    static UiSystem& System() { return Engine::Current().System<UiSystem>(); }
};

}  // namespace rb
