/*
 * Brings pointer input and named automation steps to the UI controls and lists the graphics to
 * draw. Real pointer events wait in a queue until OnFrameBegin passes them to Handle, while the
 * named steps check their control with PointerTarget and call its handlers directly. Drawing and
 * hit testing share one walk over the sorted root canvases, so their order agrees. pressed_ ties a
 * real press to its later drags and release; the named steps do not set it themselves.
 */
#include "engine/ui/ui_system.h"

#include <algorithm>
#include <cmath>

namespace rb {

namespace {

// Walks one canvas back to front: parents before children, siblings in order.
template <class F>
void Visit(GameObject& g, const UiLayout& layout, F& f) {
    // A disabled graphic is left out alone and its children are still visited, whereas an inactive
    // child below is skipped with everything under it.
    for (Graphic* gr : g.GetComponents<Graphic>())
        if (gr->enabled()) f(*gr, layout);
    for (Transform* c : g.transform().children()) {
        GameObject& child = c->gameObject();
        if (child.activeSelf()) Visit(child, ChildLayout(layout, child), f);
    }
}

template <class F>
void WalkCanvases(const std::vector<const Canvas*>& canvases, F&& f) {
    for (const Canvas* c : canvases) {
        GameObject& root = c->gameObject();
        Visit(root, LayoutOf(root), f);
    }
}

// Returns the nearest control whether or not it is interactable. A switched-off button therefore
// catches the press itself instead of passing it to a control further up.
Selectable* ControlFor(const Graphic& g) {
    for (Transform* t = &g.transform(); t; t = t->parent())
        if (Selectable* s = t->gameObject().GetComponent<Selectable>()) return s;
    return nullptr;
}


}  // namespace

void UiSystem::SetScreenSize(glm::vec2 pixels) {
    // A zero, negative or NaN size is ignored and the last good one stays, so layouts never work
    // with an empty screen.
    if (pixels.x > 0.0f && pixels.y > 0.0f) screen_ = pixels;
}

void UiSystem::PointerMove(glm::vec2 p) { queue_.push_back({EventKind::Move, p}); }
void UiSystem::PointerDown(glm::vec2 p) { queue_.push_back({EventKind::Down, p}); }
void UiSystem::PointerUp(glm::vec2 p) { queue_.push_back({EventKind::Up, p}); }

void UiSystem::OnFrameBegin() {
    // Taking the queue out first means that events queued by a handler wait for the next frame and
    // cannot disturb this loop. The clear is there because a moved-from vector has no guaranteed
    // contents.
    std::vector<QueuedEvent> events = std::move(queue_);
    queue_.clear();
    for (const QueuedEvent& e : events) Handle(e);
}

void UiSystem::Handle(const QueuedEvent& e) {
    pointer_ = e.position;
    const PointerEvent ev{e.position, false};
    switch (e.kind) {
        case EventKind::Move:
            if (Selectable* c = pressed_.get()) c->PointerDrag(ev);
            break;
        case EventKind::Down: {
            if (Selectable* c = pressed_.get()) {  // a second press without a release: end the first
                // Cleared before the handler runs, so code called from it no longer finds this
                // press under way.
                pressed_.reset();
                c->PointerUp(ev);
            }
            held_ = true;
            // Tested only after the earlier press has ended, because its release handler may have
            // changed what lies under the pointer.
            const UiHit hit = RaycastAt(e.position);
            if (hit.control && hit.control->interactable()) {
                pressed_ = hit.control;
                hit.control->PointerDown(ev);
            }
            break;
        }
        case EventKind::Up: {
            held_ = false;
            Selectable* c = pressed_.get();
            // Empty when the press met no interactable control, or when that control has gone
            // since; the release then reaches nobody.
            if (!c) break;
            pressed_.reset();
            c->PointerUp(ev);
            // The release handler may have switched the control off or covered it.
            const UiHit hit = RaycastAt(e.position);
            // The comparison comes first, so c is used again only if the new walk has just found
            // it in the scene.
            if (hit.control == c && c->interactable()) c->PointerClick(ev);
            break;
        }
    }
}

std::vector<const Canvas*> UiSystem::Canvases() const {
    std::vector<const Canvas*> out;
    for (Canvas* c : Engine::Current().FindObjectsOfType<Canvas>())
        if (c->isRootCanvas()) out.push_back(c);
    // A stable sort keeps canvases with equal sortOrder in the order the search returned them, so
    // they do not swap places through sorting.
    std::stable_sort(out.begin(), out.end(), [](const Canvas* a, const Canvas* b) { return a->sortOrder < b->sortOrder; });
    return out;
}

std::vector<UiDrawItem> UiSystem::DrawList() const {
    std::vector<UiDrawItem> out;
    WalkCanvases(Canvases(), [&](Graphic& g, const UiLayout& l) { out.push_back({&g, l.rect, l.unit, l.canvas}); });
    return out;
}

UiHit UiSystem::RaycastAt(glm::vec2 p) const {
    UiHit hit;
    // Later items draw on top, so the last one that contains the point wins.
    WalkCanvases(Canvases(), [&](Graphic& g, const UiLayout& l) {
        if (g.raycastTarget && l.rect.Contains(p)) hit.graphic = &g;
    });
    // Only the winning graphic is asked for a control. A panel on top with no control at or above
    // it thus hides a button underneath, and the hit has a graphic but a null control.
    if (hit.graphic) hit.control = ControlFor(*hit.graphic);
    return hit;
}

std::string UiSystem::PointerTarget(std::string_view name, Selectable*& control) const {
    // Stays null on every failing path, so the caller may use it only when the returned string is
    // empty.
    control = nullptr;
    GameObject* g = Engine::Current().Find(name);
    if (!g) return "no object named " + std::string(name);
    if (g->IsPendingRemoval()) return std::string(name) + " is being removed";
    if (!g->activeInHierarchy()) return std::string(name) + " is inactive";
    Selectable* s = g->GetComponent<Selectable>();
    if (!s) return std::string(name) + " is not a button or slider";
    if (!s->interactable()) return std::string(name) + " is not clickable";
    const UiLayout layout = LayoutOf(*g);
    if (!layout.onCanvas()) return std::string(name) + " is not on a canvas";
    // Tests the centre alone, so a control covered only near its edge still passes, and one
    // covered just at its centre does not.
    const UiHit hit = RaycastAt(layout.rect.center());
    // What answers is something it sits on (its panel), not something over it: the control itself
    // has no raycast target there.
    if (!hit || (hit.control != s && !hit.control && s->transform().IsChildOf(hit.graphic->transform())))
        return std::string(name) + " does not take the pointer (no raycast target at its centre)";
    if (hit.control != s)
        return std::string(name) + " is covered by " + (hit.control ? hit.control->name() : hit.graphic->name());
    control = s;
    return "";
}

std::string UiSystem::Click(std::string_view name) {
    Selectable* s = nullptr;
    if (std::string why = PointerTarget(name, s); !why.empty()) return why;
    const PointerEvent ev{LayoutOf(s->gameObject()).rect.center(), true};
    // The handlers run arbitrary listeners that may remove the control, so ref is checked before
    // each further use of s. A control that is gone after the press still counts as success.
    Ref<Selectable> ref(s);
    s->PointerDown(ev);
    if (!ref) return "";
    s->PointerUp(ev);
    // As with a real pointer: no click when the press or release switched the control off.
    if (ref && s->interactable() && s->gameObject().activeInHierarchy()) s->PointerClick(ev);
    return "";
}

// Does not touch pressed_, so the real pointer's release will not end this press; Release has to
// do it.
std::string UiSystem::Press(std::string_view name) {
    Selectable* s = nullptr;
    if (std::string why = PointerTarget(name, s); !why.empty()) return why;
    s->PointerDown({LayoutOf(s->gameObject()).rect.center(), true});
    return "";
}

std::string UiSystem::Release(std::string_view name) {
    Selectable* s = nullptr;
    if (std::string why = PointerTarget(name, s); !why.empty()) return why;
    const PointerEvent ev{LayoutOf(s->gameObject()).rect.center(), true};
    // Down and up on the same control is a click, as with a real pointer.
    const bool wasPressed = s->isPressed();
    Ref<Selectable> ref(s);
    s->PointerUp(ev);
    if (wasPressed && ref && ref->interactable()) ref->PointerClick(ev);
    return "";
}

std::string UiSystem::Slide(std::string_view name, float value) {
    Selectable* s = nullptr;
    if (std::string why = PointerTarget(name, s); !why.empty()) return why;
    auto* slider = dynamic_cast<Slider*>(s);
    if (!slider) return std::string(name) + " is not a slider";
    // Infinity and NaN are refused before PointerDown, so a failed call leaves no slider held.
    if (!std::isfinite(value)) return "a slider value must be a number";
    const PointerEvent ev{LayoutOf(s->gameObject()).rect.center(), true};
    Ref<Slider> ref(slider);
    slider->PointerDown(ev);
    if (ref) slider->SetValue(value);
    // One frame with the slider held, so per-frame code that reads held sliders sees the new value.
    Engine::Current().Frame();
    // The frame may have run code that removed the slider, so the Ref is asked again instead of
    // reusing the earlier pointer.
    if (Slider* still = ref.get()) still->PointerUp(ev);
    return "";
}

std::string UiSystem::GetText(std::string_view name, std::string& text) const {
    GameObject* g = Engine::Current().Find(name);
    if (!g) return "no object named " + std::string(name);
    const Text* t = g->GetComponent<Text>();
    if (!t) t = g->GetComponentInChildren<Text>(true);
    if (!t) return std::string(name) + " has no text";
    // Written only on success; on failure the caller's string keeps its old contents.
    text = t->text();
    return "";
}

}  // namespace rb
