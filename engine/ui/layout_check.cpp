/*
 * Checks the UI's current draw list for labels that do not fit and for controls that collide. One
 * walk sorts the drawn items into controls, banners and labels, dropping those shielded by a later
 * item; labels are measured and judged on the spot. Controls are only collected, since comparing
 * them with each other and with the banners needs the full lists. Each finding becomes a line of
 * text in the report.
 */
#include "engine/ui/layout_check.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace rb {

namespace {

// The tolerance widens the outer rectangle on each side, so rounding by a fraction of a pixel does
// not count as sticking out.
bool Within(const UiRect& inner, const UiRect& outer, float tol) {
    return inner.x >= outer.x - tol && inner.y >= outer.y - tol && inner.x + inner.width <= outer.x + outer.width + tol &&
           inner.y + inner.height <= outer.y + outer.height + tol;
}

// How far apart two rectangles are: positive when a gap separates them (the larger of the two axes'
// gaps), zero when edges meet, negative when they overlap.
float Gap(const UiRect& a, const UiRect& b) {
    // Spans 0..10 and 14..20 give 14 - 10 = 4; spans 0..10 and 7..20 give -3. Rectangles overlap
    // only when both axes do, so the larger figure decides.
    const float gx = std::max(a.x, b.x) - std::min(a.x + a.width, b.x + b.width);
    const float gy = std::max(a.y, b.y) - std::min(a.y + a.height, b.y + b.height);
    return std::max(gx, gy);
}

bool IsInside(const GameObject& obj, const GameObject& root) {
    for (const Transform* t = &obj.transform(); t; t = t->parent())
        if (&t->gameObject() == &root) return true;
    return false;
}

bool IsBanner(const GameObject& obj) {
    for (const Transform* t = &obj.transform(); t; t = t->parent())
        if (t->gameObject().CompareTag(kBannerTag)) return true;
    return false;
}

// The control a graphic belongs to: one on its object or above it.
const Selectable* OwnerControl(const GameObject& obj) {
    for (const Transform* t = &obj.transform(); t; t = t->parent())
        if (const Selectable* s = t->gameObject().GetComponent<Selectable>()) return s;
    return nullptr;
}

// Where the text's lines sit inside its rectangle, by its alignment.
UiRect TextBox(const Text& text, const UiRect& rect, glm::vec2 size) {
    UiRect box{rect.x, rect.y, size.x, size.y};
    const int a = static_cast<int>(text.alignment);
    // Depends on the declaration order of TextAnchor: MiddleRight is 5, giving column 2 and row 1.
    // Reordering the enum would misplace the boxes.
    const int column = a % 3, row = a / 3;  // UpperLeft .. LowerRight, row by row
    // Text wider than its rectangle gets a negative offset: 120 in 100 starts 10 to the left and
    // sticks out equally on both sides.
    if (column == 1) box.x += (rect.width - size.x) * 0.5f;
    if (column == 2) box.x += rect.width - size.x;
    if (row == 0) box.y += rect.height - size.y;  // y runs up: the upper row hangs from the top edge
    if (row == 1) box.y += (rect.height - size.y) * 0.5f;
    return box;
}

std::string Size(glm::vec2 s) {
    char buf[48];
    std::snprintf(buf, sizeof buf, "%.0fx%.0f", static_cast<double>(s.x), static_cast<double>(s.y));
    return buf;
}

}  // namespace

std::string UiObjectPath(const GameObject& obj) {
    const Transform* p = obj.transform().parent();
    return p ? p->gameObject().name() + "/" + obj.name() : obj.name();
}

LayoutReport CheckLayout(const UiSystem& ui, const UiTextMeasure& measure, float tol) {
    LayoutReport report;
    const std::vector<UiDrawItem> items = ui.DrawList();
    const size_t n = items.size();

    // Shielded: a panel drawn later that takes the pointer covers all of it. A control over another
    // control shields nothing: that is an overlap.
    auto shielded = [&](size_t i, const GameObject& own) {
        // The list is in drawing order, so only later items can cover this one.
        for (size_t j = i + 1; j < n; ++j) {
            const Graphic& g = *items[j].graphic;
            // Skips graphics that let the pointer through, parts of the object itself, and
            // anything belonging to a control.
            if (!g.raycastTarget || IsInside(g.gameObject(), own) || OwnerControl(g.gameObject())) continue;
            // A single graphic has to cover the whole item; two that cover half each do not shield
            // it.
            if (Within(items[i].rect, items[j].rect, tol)) return true;
        }
        return false;
    };

    struct Shown {
        const GameObject* obj;
        UiRect rect;
    };
    std::vector<Shown> controls, banners;
    for (size_t i = 0; i < n; ++i) {
        const UiDrawItem& item = items[i];
        const Graphic& g = *item.graphic;
        const GameObject& obj = g.gameObject();
        const Selectable* control = OwnerControl(obj);
        // A control is entered through one graphic on its own object, so an image and a text side
        // by side there do not list it twice and make it collide with itself.
        const bool isControl = control && &control->gameObject() == &obj && g.GetComponent<Graphic>() == &g;
        if (isControl) {
            if (!shielded(i, obj)) controls.push_back({&obj, item.rect});
            continue;
        }
        if (IsBanner(obj)) {
            // Only the tagged object gives the banner's rectangle. Graphics below it are skipped,
            // so a banner's own labels are not measured.
            if (obj.CompareTag(kBannerTag) && !shielded(i, obj)) banners.push_back({&obj, item.rect});
            continue;
        }
        const auto* text = dynamic_cast<const Text*>(&g);
        // Labels that are practically transparent, or blank once the mark-up is gone, show nothing
        // to the player and are not counted.
        if (!text || text->color.a <= 0.01f) continue;
        const std::string plain = text->PlainText();
        if (plain.find_first_not_of(" \t\r\n") == std::string::npos) continue;
        if (shielded(i, control ? control->gameObject() : obj)) continue;
        ++report.texts;
        // Without a measure the size is zero: the label is still counted, but its box fits its own
        // rectangle.
        const glm::vec2 size = measure ? measure(*text, item.rect, item.unit) : glm::vec2(0.0f);
        const UiRect box = TextBox(*text, item.rect, size);
        const std::string quoted = "\"" + (plain.size() > 40 ? plain.substr(0, 40) + "..." : plain) + "\"";
        if (!Within(box, item.rect, tol)) {
            report.problems.push_back(UiObjectPath(obj) + " overflows its rectangle: " + quoted + " needs " + Size(size) +
                                      " px, has " + Size(item.rect.size()));
        } else if (control) {
            // Reached only when the text fits its own rectangle, so a label adds at most one
            // problem. It catches a label whose rectangle is larger than its control.
            const UiRect c = LayoutOf(control->gameObject()).rect;
            if (!Within(box, c, tol))
                report.problems.push_back(UiObjectPath(obj) + " runs past its control " + control->gameObject().name() + ": " +
                                          quoted + " needs " + Size(size) + " px, the control is " + Size(c.size()));
        }
    }
    report.controls = static_cast<int>(controls.size());
    for (size_t a = 0; a < controls.size(); ++a)
        for (size_t b = a + 1; b < controls.size(); ++b) {
            const float gap = Gap(controls[a].rect, controls[b].rect);
            // With a tolerance of 1, gaps of 0.5 and -0.5 are reported as touching and -3 as an
            // overlap, while a gap of 1 passes.
            if (gap < tol)
                report.problems.push_back(controls[a].obj->name() + " and " + controls[b].obj->name() +
                                          (gap < -tol ? " overlap" : " touch"));
        }
    // Controls may touch a banner: with a tolerance of 1, an overlap of 1 pixel passes and one of
    // 2 is reported.
    for (const Shown& banner : banners)
        for (const Shown& c : controls)
            if (Gap(banner.rect, c.rect) < -tol)
                report.problems.push_back(c.obj->name() + " lies under the banner " + banner.obj->name());
    return report;
}

}  // namespace rb
