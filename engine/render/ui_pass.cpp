/*
 * Turns the UI's draw list into overlay quads and text, and lets a game controller drive the same
 * controls. Each Install adds an overlay layer to the renderer the first time and returns the same
 * object afterwards. Build walks the draw list, tints graphics by the state of their control,
 * looks up sprite textures in a process-wide number table and flips rectangles from bottom-up to
 * top-down coordinates. Navigation reads the buttons in OnRender, chooses among the controls a
 * pointer could reach, and sends its clicks through the ordinary pointer events.
 */
#include "engine/render/ui_pass.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <mutex>

#include "engine/input/input.h"
#include "engine/render/renderer.h"

namespace rb {

namespace {
struct Handles {
    // Guards both the map and the counter; each UiTextures call holds it for its whole body.
    std::mutex mu;
    std::map<unsigned, std::shared_ptr<Texture>> byHandle;
    // Starts at 1 because 0 means no texture.
    unsigned next = 1;
};
Handles& TheHandles() {
    static Handles h;
    return h;
}

TextAlignH AlignH(TextAnchor a) {
    switch (a) {
        case TextAnchor::UpperLeft:
        case TextAnchor::MiddleLeft:
        case TextAnchor::LowerLeft: return TextAlignH::Left;
        case TextAnchor::UpperCenter:
        case TextAnchor::MiddleCenter:
        case TextAnchor::LowerCenter: return TextAlignH::Center;
        // The three right-hand anchors.
        default: return TextAlignH::Right;
    }
}
TextAlignV AlignV(TextAnchor a) {
    switch (a) {
        case TextAnchor::UpperLeft:
        case TextAnchor::UpperCenter:
        case TextAnchor::UpperRight: return TextAlignV::Top;
        case TextAnchor::MiddleLeft:
        case TextAnchor::MiddleCenter:
        case TextAnchor::MiddleRight: return TextAlignV::Middle;
        default: return TextAlignV::Bottom;
    }
}
// A white disc with a soft edge, whose quarters round the corners of panels and buttons.
std::shared_ptr<Texture> CornerDisc() {
    static const std::shared_ptr<Texture> disc = [] {
        constexpr int kSide = 64;
        Bitmap img(kSide, kSide);
        const float r = kSide * 0.5f;
        for (int y = 0; y < kSide; ++y)
            for (int x = 0; x < kSide; ++x) {
                // Measured from the pixel's centre, hence the half, to the disc's centre at (32,
                // 32).
                const float d = std::hypot(static_cast<float>(x) + 0.5f - r, static_cast<float>(y) + 0.5f - r);
                // Alpha fades over the last pixel inside the radius. Pixel (0, 32) lies about 31.5
                // from the centre, so it gets about 0.5; the corner pixel (0, 0) lies about 44.5
                // away and gets 0.
                const float a = std::clamp(r - d, 0.0f, 1.0f);
                img.SetPixel(x, y, {255, 255, 255, static_cast<uint8_t>(std::lround(a * 255.0f))});
            }
        auto t = Texture::FromBitmap(img);
        t->name = "ui corner";
        // Keeps filtered samples at the outer edge from reaching round to the opposite side.
        t->SetWrapMode(WrapMode::Clamp);
        t->SetMipmaps(false);
        return t;
    }();
    return disc;
}

// A filled rectangle with rounded corners, in pieces that never overlap, so a see-through colour
// blends once everywhere.
void RoundedQuad(OverlayBatch& batch, const OverlayRect& r, float radius, const glm::vec4& color) {
    // At most half of either side, so opposite corners cannot overlap: a 100x20 panel with radius
    // 15 uses 10, and its side strips shrink to zero height.
    const float k = std::min({radius, r.width * 0.5f, r.height * 0.5f});
    // Too small to see as a curve; this also takes zero and negative radii.
    if (k < 0.5f) {
        batch.Quad(r, color);
        return;
    }
    const std::shared_ptr<Texture> disc = CornerDisc();
    // A full-height middle column, then two side strips between the corners. For 100x40 with k =
    // 10 that is 3200 + 200 + 200, and the four corners add 400, which makes exactly 4000.
    batch.Quad({r.x + k, r.y, r.width - 2 * k, r.height}, color);
    batch.Quad({r.x, r.y + k, k, r.height - 2 * k}, color);
    batch.Quad({r.x + r.width - k, r.y + k, k, r.height - 2 * k}, color);
    // Each corner takes the quarter of the disc whose centre sits at the corner's inner point.
    batch.Quad({r.x, r.y, k, k}, color, disc, {0.0f, 0.5f, 0.5f, 1.0f});
    // Textures keep the bottom row first, so v from 0.5 to 1 is the disc's upper half, used by the
    // top corners; the bottom corners take 0 to 0.5.
    batch.Quad({r.x + r.width - k, r.y, k, k}, color, disc, {0.5f, 0.5f, 1.0f, 1.0f});
    batch.Quad({r.x, r.y + r.height - k, k, k}, color, disc, {0.0f, 0.0f, 0.5f, 0.5f});
    batch.Quad({r.x + r.width - k, r.y + r.height - k, k, k}, color, disc, {0.5f, 0.0f, 1.0f, 0.5f});
}

}  // namespace

// A texture already in the table gets its old number back, so there is one entry per texture
// however many sprites share it. The search compares pointers, not pixels.
unsigned UiTextures::Register(std::shared_ptr<Texture> texture) {
    if (!texture) return 0;
    auto& h = TheHandles();
    std::lock_guard lock(h.mu);
    for (auto& [id, t] : h.byHandle)
        if (t == texture) return id;
    const unsigned id = h.next++;
    h.byHandle[id] = std::move(texture);
    return id;
}

// Hands out a shared pointer of its own, so the texture outlives a Release that comes while the
// caller still uses it.
std::shared_ptr<Texture> UiTextures::Find(unsigned handle) {
    auto& h = TheHandles();
    std::lock_guard lock(h.mu);
    auto it = h.byHandle.find(handle);
    return it == h.byHandle.end() ? nullptr : it->second;
}

// Registrations are not counted: one call ends the number for every sprite that holds it, and Find
// then returns null. An unknown number is ignored.
void UiTextures::Release(unsigned handle) {
    auto& h = TheHandles();
    std::lock_guard lock(h.mu);
    h.byHandle.erase(handle);
}

std::shared_ptr<Sprite> MakeSprite(std::shared_ptr<Texture> texture, std::string name) {
    // The size has to be read before the texture is moved on in the call below.
    const UiRect all{0, 0, texture ? static_cast<float>(texture->width()) : 0.0f,
                     texture ? static_cast<float>(texture->height()) : 0.0f};
    return MakeSprite(std::move(texture), all, std::move(name));
}

std::shared_ptr<Sprite> MakeSprite(std::shared_ptr<Texture> texture, const UiRect& region, std::string name) {
    auto s = std::make_shared<Sprite>();
    // An unnamed sprite takes the texture's name. This and the size come first, because
    // registering moves the texture away.
    s->name = name.empty() && texture ? texture->name : std::move(name);
    if (texture) s->textureSize = {static_cast<float>(texture->width()), static_cast<float>(texture->height())};
    s->rect = region;
    s->texture = UiTextures::Register(std::move(texture));
    return s;
}

void UiTextSpans(const Text& text, float unit, std::vector<TextSpan>& spans, TextBlock& block) {
    spans.clear();
    for (const TextRun& run : text.Runs()) {
        TextSpan s;
        s.text = run.text;
        s.color = run.color;
        s.bold = run.bold;
        s.italic = run.italic;
        // A run's own size scales like the label's: 20 at 1.5 pixels per unit becomes 30. A run
        // without one passes 0 on.
        s.size = run.size > 0 ? static_cast<float>(run.size) * unit : 0.0f;
        spans.push_back(std::move(s));
    }
    // Starts from the defaults, so nothing from the caller's previous label remains.
    block = TextBlock{};
    block.size = std::max(1.0f, static_cast<float>(text.fontSize) * unit);
    block.alignH = AlignH(text.alignment);
    block.alignV = AlignV(text.alignment);
}

// Builds its spans with UiTextSpans just as Build does, from the vertical unit alone, so measured
// and drawn text agree. Without wrapping, the width limit is a number too large to matter.
glm::vec2 MeasureUiText(const Text& text, const UiRect& rect, glm::vec2 unit) {
    FontLibrary& fonts = FontLibrary::Shared();
    if (!fonts.loaded()) return glm::vec2(0.0f);
    std::vector<TextSpan> spans;
    TextBlock block;
    UiTextSpans(text, unit.y, spans, block);
    // The same width the pass breaks lines at.
    return fonts.Measure(spans, block, block.wrap ? std::max(rect.width, 1.0f) : 1e9f);
}

UiPass::UiPass() = default;

// The engine frees its systems in no set order, so the pass leaves the renderer's layer alone: both
// go with the engine.
UiPass::~UiPass() = default;

UiPass& UiPass::Install(Engine& engine) {
    UiPass& pass = engine.System<UiPass>();
    // The engine pointer doubles as the installed mark, so the layer is added once. The callback
    // keeps a reference to the pass, which the engine owns.
    if (!pass.engine_) {
        pass.engine_ = &engine;
        pass.layer_ = engine.System<Renderer>().AddOverlayLayer(0, [&pass](OverlayBatch& b, glm::ivec2 size) { pass.Build(b, size); });
        // Gives the UI its real size at once instead of at the first Build.
        engine.System<UiSystem>().SetScreenSize(glm::vec2(engine.System<Renderer>().screenSize()));
    }
    return pass;
}

void UiPass::Build(OverlayBatch& batch, glm::ivec2 screen) {
    if (!engine_) return;
    UiSystem& ui = engine_->System<UiSystem>();
    // Set only on a change, before the draw list is asked for, so the rectangles below belong to
    // this screen.
    if (ui.screenSize() != glm::vec2(screen)) ui.SetScreenSize(glm::vec2(screen));
    // On a screen 1080 high, a rectangle at y = 100 with height 50 starts 1080 - 150 = 930 from
    // the top.
    const float h = static_cast<float>(screen.y);
    // UI rectangles count from the bottom; the overlay from the top.
    auto toOverlay = [h](const UiRect& r) { return OverlayRect{r.x, h - (r.y + r.height), r.width, r.height}; };
    FontLibrary& fonts = FontLibrary::Shared();
    for (const UiDrawItem& item : ui.DrawList()) {
        const Graphic& g = *item.graphic;
        glm::vec4 color = g.color;
        const Selectable* control = g.GetComponent<Selectable>();
        // Only a control on the graphic's own object tints it. Disabled wins over pressed.
        if (control && &control->gameObject() == &g.gameObject()) {
            if (!control->interactable()) color *= look.disabledTint;
            else if (control->isPressed()) color *= look.pressedTint;
        }
        if (const auto* img = dynamic_cast<const Image*>(&g)) {
            OverlayRect r = toOverlay(item.rect);
            std::shared_ptr<Texture> tex;
            glm::vec4 uv(0, 0, 1, 1);
            // The texture stays null without a sprite or when its number is no longer registered;
            // the item is then drawn as a plain coloured shape.
            if (img->sprite && (tex = UiTextures::Find(img->sprite->texture))) {
                const Sprite& s = *img->sprite;
                // At least 1 each way, so a sprite without a texture size cannot divide by zero.
                const glm::vec2 ts = glm::max(s.textureSize, glm::vec2(1.0f));
                // Pixels to texture coordinates: a 64x64 region at (64, 0) of a 256x128 texture
                // gives u 0.25 to 0.5 and v 0 to 0.5.
                uv = glm::vec4(s.rect.x / ts.x, s.rect.y / ts.y, (s.rect.x + s.rect.width) / ts.x, (s.rect.y + s.rect.height) / ts.y);
                if (img->preserveAspect && s.rect.width > 0 && s.rect.height > 0 && r.width > 0 && r.height > 0) {
                    const float want = s.rect.width / s.rect.height;
                    // Shrinks the longer side and centres the result. A 2:1 sprite in 300x100
                    // becomes 200 wide, moved right by 50; in 100x100 it becomes 50 high, moved
                    // down by 25.
                    if (r.width / r.height > want) {
                        const float w = r.height * want;
                        r.x += (r.width - w) * 0.5f;
                        r.width = w;
                    } else {
                        const float hh = r.width / want;
                        r.y += (r.height - hh) * 0.5f;
                        r.height = hh;
                    }
                }
            }
            if (!tex && img->cornerRadius > 0.0f) RoundedQuad(batch, r, img->cornerRadius * item.unit.y, color);
            else batch.Quad(r, color, tex, uv);
            // A slider is drawn over its background image. Its bar and handle have their own
            // colours, so they take the state's tint afresh instead of the background's tinted
            // colour. Their places follow from the item's full rectangle, not the one narrowed for
            // aspect.
            if (const auto* slider = g.GetComponent<Slider>(); slider && &slider->gameObject() == &g.gameObject()) {
                glm::vec4 tint(1.0f);
                if (!slider->interactable()) tint = look.disabledTint;
                else if (slider->isPressed()) tint = look.pressedTint;
                batch.Quad(toOverlay(slider->FillRect(item.rect)), slider->fillColor * tint);
                batch.Quad(toOverlay(slider->HandleRect(item.rect)), slider->handleColor * tint);
            }
        } else if (const auto* text = dynamic_cast<const Text*>(&g)) {
            // Without a font only the labels are left out.
            if (!fonts.loaded()) continue;
            std::vector<TextSpan> spans;
            TextBlock block;
            UiTextSpans(*text, item.unit.y, spans, block);
            fonts.Draw(batch, spans, block, toOverlay(item.rect));
        }
    }
}

// ---- controller navigation

UiGamepadNavigation& UiGamepadNavigation::Install(Engine& engine) {
    UiGamepadNavigation& nav = engine.System<UiGamepadNavigation>();
    if (!nav.engine_) {
        nav.engine_ = &engine;
        engine.System<Renderer>().AddOverlayLayer(10, [&nav](OverlayBatch& b, glm::ivec2 size) { nav.Draw(b, size); });
    }
    return nav;
}

// Lists the controls that can take the focus now, with their rectangles. The pointers are meant
// for the current call only, so OnRender gathers them again for each press.
std::vector<UiGamepadNavigation::Candidate> UiGamepadNavigation::Candidates() const {
    std::vector<Candidate> out;
    const UiSystem& ui = engine_->System<UiSystem>();
    for (const UiDrawItem& item : ui.DrawList()) {
        Selectable* s = item.graphic->GetComponent<Selectable>();
        // The graphic must sit on the control's own object, which leaves out its other graphics.
        if (!s || &s->gameObject() != &item.graphic->gameObject() || !s->interactable()) continue;
        // Only what a pointer could reach there: a control under an open panel is not offered.
        if (ui.RaycastAt(item.rect.center()).control != s) continue;
        out.push_back({s, item.rect});
    }
    return out;
}

// Order matters here: the Escape key from the last call is let go first, pointer movement is
// noticed next, and then the new buttons act. The list of controls is gathered only when a press
// needs it.
void UiGamepadNavigation::OnRender() {
    if (!engine_) return;
    InputSystem& in = engine_->System<InputSystem>();
    UiSystem& ui = engine_->System<UiSystem>();
    if (escapeHeld_) {
        in.SetKey("Escape", false);
        escapeHeld_ = false;
    }
    if (ui.pointerPosition() != lastPointer_) {
        // The stored position starts negative, so the first one seen is only remembered and hides
        // nothing.
        if (lastPointer_.x >= 0.0f) showing_ = false;  // a mouse or finger took over
        lastPointer_ = ui.pointerPosition();
    }
    // Same order as the names below; UI coordinates grow upwards, so up is +y.
    const glm::vec2 dirs[4] = {{0, 1}, {0, -1}, {-1, 0}, {1, 0}};
    const char* names[4] = {"DPadUp", "DPadDown", "DPadLeft", "DPadRight"};
    int pressed = -1;
    for (int i = 0; i < 4; ++i)
        if (in.GetGamepadButtonDown(names[i])) pressed = i;
    const bool a = in.GetGamepadButtonDown("A");
    // Handled before the early return, so B works without any focus.
    if (in.GetGamepadButtonDown("B")) {
        in.SetKey("Escape", true);
        escapeHeld_ = true;
    }
    if (pressed < 0 && !a) return;
    const std::vector<Candidate> all = Candidates();
    // Points into the list above, which must stay unchanged until the end of the function.
    const Candidate* current = nullptr;
    for (const Candidate& c : all)
        if (c.control == focus_.get()) current = &c;
    if (!current) {
        // Nothing focused (or it went away): start at the top-left control.
        const Candidate* best = nullptr;
        // Centres within one pixel of height count as one row, where the leftmost wins: (100, 500)
        // beats (300, 500.4).
        for (const Candidate& c : all)
            if (!best || c.rect.center().y > best->rect.center().y + 1.0f ||
                (std::abs(c.rect.center().y - best->rect.center().y) <= 1.0f && c.rect.center().x < best->rect.center().x))
                best = &c;
        focus_ = best ? best->control : nullptr;
        showing_ = best != nullptr;
        return;  // the first press only shows where the focus is
    }
    // A frame hidden by the pointer returns here, and the same press also acts.
    showing_ = true;
    if (pressed >= 0) {
        auto* slider = dynamic_cast<Slider*>(current->control);
        // Left and right are used up by a slider; up and down still leave it.
        if (slider && (pressed == 2 || pressed == 3)) {
            const float step = (slider->maxValue() - slider->minValue()) / 10.0f;
            slider->SetValue(slider->value() + (pressed == 3 ? step : -step));
            return;
        }
        const glm::vec2 from = current->rect.center(), dir = dirs[pressed];
        const Candidate* best = nullptr;
        float bestScore = 0.0f;
        for (const Candidate& c : all) {
            if (&c == current) continue;
            const glm::vec2 d = c.rect.center() - from;
            const float along = glm::dot(d, dir);
            // Skips controls behind the current one or level with it.
            if (along <= 1.0f) continue;
            // Distance from the straight line in that direction. Going right, a control at (100,
            // 0) scores 100 and one at (60, 40) scores 60 + 80 = 140, so the first wins.
            const float across = std::abs(d.x * dir.y - d.y * dir.x);
            const float score = along + 2.0f * across;  // straight ahead beats diagonal
            if (!best || score < bestScore) {
                best = &c;
                bestScore = score;
            }
        }
        // With nothing that way the focus stays put; it does not wrap round.
        if (best) focus_ = best->control;
    } else if (a) {
        // A click as the pointer would make it, handled with the next frame's pointer events.
        const glm::vec2 c = current->rect.center();
        ui.PointerDown(c);
        ui.PointerUp(c);
        // Remembers the click's own position, so that it is not taken for a moving mouse next
        // time.
        lastPointer_ = c;
    }
}

void UiGamepadNavigation::Draw(OverlayBatch& batch, glm::ivec2 screen) {
    Selectable* s = focused();
    if (!s || !s->gameObject().activeInHierarchy()) return;
    const UiRect r = LayoutOf(s->gameObject()).rect;
    const float h = static_cast<float>(screen.y), w = frameWidth;
    const float top = h - (r.y + r.height);
    // The four strips lie outside the control. Top and bottom include the corners and the sides
    // fill only the height between, so a see-through frame colour is not blended twice.
    batch.Quad({r.x - w, top - w, r.width + 2 * w, w}, frameColor);
    batch.Quad({r.x - w, top + r.height, r.width + 2 * w, w}, frameColor);
    batch.Quad({r.x - w, top, w, r.height}, frameColor);
    batch.Quad({r.x + r.width, top, w, r.height}, frameColor);
}

}  // namespace rb
