// The UI drawing pass: what quads the UI model becomes, and (offscreen) how a panel looks.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "engine/input/input.h"
#include "engine/platform/sdl_runtime.h"
#include "engine/render/font.h"
#include "engine/render/renderer.h"
#include "engine/render/ui_pass.h"
#include "engine/ui/layout_check.h"
#include "engine/ui/ui_factory.h"

using namespace rb;
namespace fs = std::filesystem;

namespace rb::testing {
void KeepGlDriverLoaded();  // gl_test_support.cpp
}

namespace {

// The folder is made on the way, so a caller can write into it at once; create_directories accepts
// one that already exists.
fs::path OutDir() {
    fs::path p = fs::path(RB_BINARY_DIR) / "test-output" / "render";
    fs::create_directories(p);
    return p;
}

// Quads of a batch whose first vertex has this colour.
int QuadsOfColour(const OverlayBatch& b, const glm::vec4& c) {
    int n = 0;
    // Each quad is four vertices in a row, so the index moves by four. Testing i + 3 against the
    // size skips an incomplete last group and, with an empty batch, avoids the unsigned wrap that
    // size() - 3 would give. All four channels must match, alpha included: that is what tells the
    // pressed look from the disabled one below.
    for (size_t i = 0; i + 3 < b.vertices().size(); i += 4)
        if (glm::all(glm::lessThan(glm::abs(b.vertices()[i].color - c), glm::vec4(1e-4f)))) ++n;
    return n;
}

TEST(Text, Utf8DecodesAndBrokenBytesShowAsReplacement) {
    // One, two and three byte sequences in one string: C3 A9 gives (3 << 6) + 0x29 = 0xE9, and E2
    // 82 AC gives (2 << 12) + (2 << 6) + 0x2C = 0x20AC.
    EXPECT_EQ(DecodeUtf8("A\xC3\xA9\xE2\x82\xAC"), (std::vector<uint32_t>{'A', 0xE9, 0x20AC}));
    // A lead byte with nothing after it still yields one character, so cut-off text stays visible
    // as damaged.
    EXPECT_EQ(DecodeUtf8("\xC3"), std::vector<uint32_t>{0xFFFD});
    // FF can never start a sequence. Just that byte is replaced, and the x after it must survive.
    EXPECT_EQ(DecodeUtf8("\xFFx"), (std::vector<uint32_t>{0xFFFD, 'x'}));
}

TEST(Text, LinesBreakAtSpacesToFitTheWidth) {
    FontLibrary& f = FontLibrary::Shared();
    // The widths below come from real glyphs, so without fonts there is nothing to measure and the
    // test is skipped.
    if (!f.loaded()) GTEST_SKIP() << f.loadError();
    TextBlock block;
    block.size = 20;
    const std::vector<TextSpan> one{{"Coins 1000", Colors::White}};
    const glm::vec2 wide = f.Measure(one, block);
    EXPECT_GT(wide.x, 60.0f);
    EXPECT_NEAR(wide.y, 20.0f * 1.16f, 4.0f);  // one line, about the font's line height
    // At 70% of its natural width the text no longer fits on one line, and its single space is the
    // one place to break, hence exactly two lines.
    const glm::vec2 narrow = f.Measure(one, block, wide.x * 0.7f);
    EXPECT_LT(narrow.x, wide.x);
    EXPECT_NEAR(narrow.y, wide.y * 2.0f, 1.0f);  // two lines
    // A size change in a run makes its line taller; bold is wider than regular.
    const glm::vec2 big = f.Measure({{"A", Colors::White, false, false, 40}}, block);
    // The 40 in the span overrides the block's 20, so the line should be about twice as tall; 1.8
    // leaves room for rounding.
    EXPECT_GT(big.y, wide.y * 1.8f);
    EXPECT_GT(f.Measure({{"Garage", Colors::White, true}}, block).x, f.Measure({{"Garage", Colors::White}}, block).x);
    // No width limit is passed here, so the three lines come from the newlines alone.
    EXPECT_NEAR(f.Measure({{"a\nb\nc", Colors::White}}, block).y, wide.y * 3.0f, 1.0f);
}

TEST(UiPass, PanelsButtonsSlidersAndRichText) {
    Engine engine;
    UiPass& pass = UiPass::Install(engine);
    Scene& s = engine.activeScene();
    // The controls get colours that can be told apart, since the checks below find them by
    // counting quads of a colour rather than by name.
    GameObject* canvas = MakeCanvas(s, "Canvas");
    MakePanel(*canvas, "Mainpanel", {0.1f, 0.2f, 0.3f, 0.8f});
    MakeButton(*canvas, "OnPlayClick", {{0.5f, 0.5f}, {200, 60}, {0, 0}}, "Play");
    GameObject* buy = MakeButton(*canvas, "BuyButton", {{0.5f, 0.3f}, {200, 60}, {0, 0}}, "Buy");
    buy->GetComponent<Button>()->SetInteractable(false);
    MakeSlider(*canvas, "CameraZoomSlider", {{0.5f, 0.1f}, {300, 30}, {0, 0}}, 0, 10, 5)
        ->GetComponent<Slider>()->fillColor = {0, 1, 0, 1};
    MakeText(*canvas, "TotalGameCoins", {{0.5f, 0.9f}, {600, 60}, {0, 0}}, "Coins <color=red>1000</color>", 32);

    OverlayBatch batch;
    // Build is called directly, before any frame has run, so the controls must be laid out for the
    // given size by the pass itself.
    pass.Build(batch, {1280, 720});
    EXPECT_EQ(QuadsOfColour(batch, {0.1f, 0.2f, 0.3f, 0.8f}), 1);
    EXPECT_EQ(QuadsOfColour(batch, {1, 1, 1, 1}), 2);                    // the play button, the slider handle
    EXPECT_EQ(QuadsOfColour(batch, {0.78f, 0.78f, 0.78f, 0.5f}), 1);     // the disabled look
    EXPECT_EQ(QuadsOfColour(batch, {0, 1, 0, 1}), 1);                    // slider fill
    // Glyph quads can be counted only when the fonts loaded. Each visible character is one quad,
    // so "1000" gives four and the three labels at least 5 + 4 + 3 = 12.
    if (FontLibrary::Shared().loaded()) {
        EXPECT_EQ(QuadsOfColour(batch, {1, 0, 0, 1}), 4);  // "1000" in red
        EXPECT_GE(QuadsOfColour(batch, Text().color), 5 + 4 + 3);  // "Coins", "Play", "Buy" in the label colour
    }
    // The panel fills the screen; the play button sits in the middle (overlay y counts from the top).
    const auto& v = batch.vertices();
    // The panel was the first thing added to the canvas, so its quad comes first in the batch.
    // Vertex 0 is the top-left corner and vertex 2 the one diagonally opposite.
    EXPECT_EQ(v[0].position, glm::vec2(0, 0));
    EXPECT_EQ(v[2].position, glm::vec2(1280, 720));
    // A 200 x 60 button centred on (640, 360) runs from (540, 330) to (740, 390). The slider
    // handle is white as well, so colour alone would not pick out the button.
    bool found = false;
    for (size_t i = 0; i + 3 < v.size(); i += 4)
        if (v[i].color == glm::vec4(1.0f) && v[i].position == glm::vec2(540, 330) && v[i + 2].position == glm::vec2(740, 390))
            found = true;
    EXPECT_TRUE(found);

    // Pressed: the button darkens while the pointer holds it.
    auto& ui = engine.System<UiSystem>();
    // The point is the centre of the play button. The frame after it lets the UI handle the press
    // before the quads are built again.
    ui.PointerDown({640, 360});
    engine.Frame();
    // Emptied first, so that the count below covers this build and not the quads of the earlier
    // one.
    batch.Clear();
    pass.Build(batch, {1280, 720});
    // The pressed tint has the same grey as the disabled one but full alpha, so the locked buy
    // button is not counted here.
    EXPECT_EQ(QuadsOfColour(batch, {0.78f, 0.78f, 0.78f, 1.0f}), 1);
    ui.PointerUp({640, 360});
    engine.Frame();

    // The UI follows the renderer's screen size.
    batch.Clear();
    pass.Build(batch, {640, 360});
    EXPECT_EQ(ui.screenSize(), glm::vec2(640, 360));
}

TEST(UiPass, SpritesShowTheirRegionOfATexture) {
    Engine engine;
    UiPass& pass = UiPass::Install(engine);
    GameObject* canvas = MakeCanvas(engine.activeScene(), "Canvas");
    GameObject* img = MakeImage(*canvas, "Icon", {{0.5f, 0.5f}, {100, 50}, {0, 0}}, glm::vec4(1));
    auto tex = Texture::FromBitmap(Bitmap(64, 32));
    auto* image = img->GetComponent<Image>();
    // The region starts at x 16 and is 32 wide in a 64 x 32 texture: u runs from 16 / 64 = 0.25 to
    // 48 / 64 = 0.75, and v covers the full height.
    image->sprite = MakeSprite(tex, UiRect{16, 0, 32, 32});
    image->preserveAspect = true;
    // The sprite's texture reference must lead back to the very same texture object, which is also
    // what the draw command is expected to carry.
    EXPECT_EQ(UiTextures::Find(image->sprite->texture), tex);
    OverlayBatch batch;
    pass.Build(batch, {1280, 720});
    ASSERT_EQ(batch.commands().size(), 1u);
    EXPECT_EQ(batch.commands()[0].texture, tex);
    const auto& v = batch.vertices();
    // The top corner has v = 1 and the bottom one v = 0, so v grows upwards while overlay y grows
    // downwards. Swapping them would draw the sprite upside down.
    EXPECT_EQ(v[0].uv, glm::vec2(0.25f, 1.0f));  // top-left of the region
    EXPECT_EQ(v[2].uv, glm::vec2(0.75f, 0.0f));
    // The 32 x 32 region is scaled by the smaller of 100 / 32 and 50 / 32, so it is drawn 50 wide.
    EXPECT_FLOAT_EQ(v[1].position.x - v[0].position.x, 50.0f);  // square region in a 100 x 50 box
}

TEST(UiNavigation, DPadMovesTheFocusAndAClicks) {
    Engine engine;
    UiPass::Install(engine);
    UiGamepadNavigation& nav = UiGamepadNavigation::Install(engine);
    InputSystem& in = engine.System<InputSystem>();
    GameObject* canvas = MakeCanvas(engine.activeScene(), "Canvas");
    std::vector<std::string> clicks;
    auto button = [&](const char* name, glm::vec2 anchor) {
        GameObject* b = MakeButton(*canvas, name, {anchor, {120, 50}, {0, 0}}, name);
        // The name is captured by value because the parameter is gone by the time a click arrives;
        // the list is captured by reference so that the test sees what was added.
        b->GetComponent<Button>()->onClick.AddListener([&clicks, name] { clicks.push_back(name); });
        return b;
    };
    // Anchor y counts upwards, so the three levels form the top row, with Home under Lev1 and the
    // locked Lev4 under Lev2.
    button("Lev1", {0.2f, 0.7f});
    button("Lev2", {0.5f, 0.7f});
    button("Lev3", {0.8f, 0.7f});
    button("Home", {0.2f, 0.3f});
    GameObject* locked = button("Lev4", {0.5f, 0.3f});
    locked->GetComponent<Button>()->SetInteractable(false);
    // One frame with the button down and one with it up, so that the next tap of the same button
    // is a new press and not a continued hold.
    auto tap = [&](const char* b) {
        in.SetGamepadButton(b, true);
        engine.Frame();
        in.SetGamepadButton(b, false);
        engine.Frame();
    };
    EXPECT_EQ(nav.focused(), nullptr);
    tap("DPadRight");  // the first press shows the focus on the top-left control
    ASSERT_NE(nav.focused(), nullptr);
    EXPECT_EQ(nav.focused()->name(), "Lev1");
    tap("DPadRight");
    EXPECT_EQ(nav.focused()->name(), "Lev2");
    tap("DPadDown");  // Lev4 below is locked: the nearest control that takes the pointer is Home
    EXPECT_EQ(nav.focused()->name(), "Home");
    tap("DPadUp");
    EXPECT_EQ(nav.focused()->name(), "Lev1");
    // From Lev1 two presses reach Lev3 at the right end; the third has no control to go to and
    // must not wrap round or drop the focus.
    tap("DPadRight");
    tap("DPadRight");
    tap("DPadRight");  // nothing further right: stays
    EXPECT_EQ(nav.focused()->name(), "Lev3");
    tap("A");
    // The tap has already run two frames and this adds a third before the list is read. Just one
    // click may be in it, so a press must not repeat.
    engine.Frame();
    EXPECT_EQ(clicks, std::vector<std::string>{"Lev3"});
    // B is the way back: Escape for one frame.
    in.SetGamepadButton("B", true);
    engine.Frame();
    engine.Frame();
    EXPECT_TRUE(Input::GetKeyDown("Escape"));
    engine.Frame();
    EXPECT_FALSE(Input::GetKey("Escape"));
    engine.System<UiSystem>().PointerMove({10, 10});  // the mouse takes over
    engine.Frame();
    EXPECT_EQ(nav.focused(), nullptr);
}

// The panel of the screenshots: buttons in every state, a slider and rich text, drawn
// offscreen at 1280x720 through the whole runtime (window, GL, UI pass).
TEST(UiPass, OffscreenPanelScreenshot) {
    Engine engine;
    RuntimeDesc d;
    d.mode = DisplayMode::Offscreen;
    d.sound = false;
    std::string err;
    auto rt = SdlRuntime::Start(engine, d, &err);
    // A machine without offscreen GL skips the test instead of failing it, with the start-up error
    // as the reason.
    if (!rt) GTEST_SKIP() << "no offscreen GL here: " << err;
    rb::testing::KeepGlDriverLoaded();
    Scene& s = engine.activeScene();
    s.CreateObject("Cam")->AddComponent<Camera>()->clearFlags = CameraClear::SolidColor;
    GameObject* canvas = MakeCanvas(s, "Canvas");
    GameObject* panel = MakePanel(*canvas, "GaragePanel", {0.05f, 0.08f, 0.12f, 0.85f});
    MakeText(*panel, "Title", {{0.5f, 0.85f}, {900, 80}, {0, 0}}, "<b>Garage</b> \xE2\x80\x94 choose your <color=orange>pickup</color>", 44);
    MakeText(*panel, "TotalGameCoins", {{0.5f, 0.72f}, {900, 50}, {0, 0}},
             "Coins: <color=#ffd700>33350</color>  <i>(+1000 for the next level)</i>", 28);
    GameObject* play = MakeButton(*panel, "OnPlayClick", {{0.35f, 0.45f}, {260, 80}, {0, 0}}, "Play");
    play->GetComponent<Image>()->color = {0.2f, 0.6f, 0.25f, 1};
    GameObject* buy = MakeButton(*panel, "BuyButton", {{0.65f, 0.45f}, {260, 80}, {0, 0}}, "Buy <size=20>(locked)</size>");
    buy->GetComponent<Button>()->SetInteractable(false);
    MakeSlider(*panel, "CameraZoomSlider", {{0.5f, 0.25f}, {500, 24}, {0, 0}}, 0, 1, 0.6f)->GetComponent<Slider>()->fillColor =
        {0.95f, 0.6f, 0.1f, 1};
    MakeText(*panel, "Hint", {{0.5f, 0.1f}, {640, 60}, {0, 0}},
             "A long line of help text wraps inside its rectangle, so nothing runs off the panel even at small sizes.", 22);
    // This comes after the controls are built because it reaches only the texts that are under the
    // panel at this moment, button labels included.
    for (Text* t : panel->GetComponentsInChildren<Text>()) t->color = {0.92f, 0.94f, 0.96f, 1};
    for (int i = 0; i < 3; ++i) {
        // PumpEvents returning false would mean the runtime wants to stop, and the picture would
        // then be of no use.
        ASSERT_TRUE(rt->PumpEvents());
        engine.Frame();
    }
    const fs::path path = OutDir() / "ui_panel.png";
    ASSERT_TRUE(engine.System<Renderer>().Screenshot(path.string(), &err)) << err;
    Bitmap img;
    ASSERT_TRUE(engine.System<Renderer>().ReadFrame(img));
    EXPECT_EQ(img.width, 1280);
    // The play button's green shows at its place (screen y counts from the top in pictures).
    const glm::ivec4 p = glm::ivec4(img.Pixel(static_cast<int>(1280 * 0.35f) - 60, 720 - static_cast<int>(720 * 0.45f)));
    // The button colour is 0.2 red and 0.6 green, about 51 against 153 in bytes, so a margin of 40
    // allows for blending and rounding.
    EXPECT_GT(p.g, p.r + 40);
}

}  // namespace

// The layout check on small screens built for it: each case names what the check must report (or
// nothing), with the real fonts measuring the labels.
TEST(LayoutCheck, ReportsTouchingControlsClippedLabelsAndBannersOverControls) {
    if (!FontLibrary::Shared().loaded()) GTEST_SKIP() << FontLibrary::Shared().loadError();
    struct Case {
        const char* what;
        std::function<void(GameObject& canvas)> build;
        std::vector<std::string> problems;  // substrings, one per expected problem, in order
        // How many texts and controls the check should count. This catches a check that finds no
        // problem only because it looked at nothing.
        int texts, controls;
    };
    // Places a button by its offset from the canvas centre, so the gaps between buttons can be
    // read straight from the numbers in the cases.
    auto button = [](GameObject& c, const char* name, glm::vec2 at, glm::vec2 size, const char* label, int font = 24) {
        GameObject* b = MakeButton(c, name, {{0.5f, 0.5f}, size, at}, label);
        b->GetComponentInChildren<Text>(true)->fontSize = font;
        return b;
    };
    const std::vector<Case> cases = {
        {"two buttons a gap apart",
         [&](GameObject& c) {
             // Yes ends at -110 + 100 = -10 and No starts at 10, which leaves a gap of 20.
             button(c, "Yes", {-110, 0}, {200, 60}, "YES");
             button(c, "No", {110, 0}, {200, 60}, "NO");
         },
         {}, 2, 2},
        {"two buttons whose edges meet",
         [&](GameObject& c) {
             // Both buttons have an edge at x = 0. Sharing an edge without any common area is
             // already reported, as a touch.
             button(c, "Yes", {-100, 0}, {200, 60}, "YES");
             button(c, "No", {100, 0}, {200, 60}, "NO");
         },
         {"Yes and No touch"}, 2, 2},
        {"two tiles that overlap",
         [&](GameObject& c) {
             // Lev1 reaches to -50 + 60 = 10 and Lev2 starts at -10, so they share a strip 20 wide
             // and the report says overlap.
             button(c, "Lev1", {-50, 0}, {120, 110}, "1");
             button(c, "Lev2", {50, 0}, {120, 110}, "2");
         },
         {"Lev1 and Lev2 overlap"}, 2, 2},
        {"a label too wide for its button",
         [&](GameObject& c) { button(c, "OnBuyPickup_CoinsClick", {0, 0}, {120, 60}, "BUY_WITH_COINS", 24); },
         {"OnBuyPickup_CoinsClick/Label overflows its rectangle"}, 1, 1},
        {"a label wider than the control it labels",
         [&](GameObject& c) {
             // The button's own label is left empty and is not counted, so Caption is the one
             // text. Its 300 wide rectangle holds the words but sticks out 100 on each side of the
             // 100 wide button.
             GameObject* b = button(c, "BuyButton", {0, 0}, {100, 50}, "");
             MakeText(*b, "Caption", {{0.5f, 0.5f}, {300, 40}, {0, 0}}, "UNLOCK THIS TRUCK", 24);
         },
         {"BuyButton/Caption runs past its control BuyButton"}, 1, 1},
        {"wrapped lines taller than the label",
         [&](GameObject& c) { MakeText(c, "Notice", {{0.5f, 0.5f}, {120, 30}, {0, 0}}, "one two three four", 24); },
         {"Canvas/Notice overflows its rectangle"}, 1, 0},
        {"touching buttons under an open dialog's backdrop, a label clipped below it",
         [&](GameObject& c) {
             button(c, "Yes", {-100, 0}, {200, 60}, "YES");
             button(c, "No", {100, 0}, {200, 60}, "NO");
             MakeText(c, "Price", {{0.5f, 0.8f}, {20, 20}, {0, 0}}, "Price 20000", 24);
             MakePanel(c, "Unlock_Panel", {0, 0, 0, 0.7f});
             // Added under the panel, so it lies above the backdrop. It supplies the one text and
             // the one control counted; the buttons and the clipped price below are left out.
             button(*c.scene().engine().Find("Unlock_Panel"), "CloseCondition", {0, -200}, {160, 50}, "CLOSE");
         },
         {}, 1, 1},
        {"a notice over the buttons does not shield them",
         [&](GameObject& c) {
             button(c, "Yes", {-100, 0}, {200, 60}, "YES");
             button(c, "No", {100, 0}, {200, 60}, "NO");
             // This panel is made with false as its last argument, unlike the dialog's. The
             // buttons beneath it are still counted and their touching edges still reported.
             MakePanel(c, "CongoPopUp", {0, 0, 0, 0.2f}, false);
         },
         {"Yes and No touch"}, 2, 2},
        {"a control under a banner that shows, and one clear of it",
         [&](GameObject& c) {
             button(c, "Home", {0, -320}, {200, 60}, "HOME");
             button(c, "Next", {300, 0}, {200, 60}, "NEXT");
             GameObject* banner = MakeImage(c, "SdkBanner1", {{0.5f, 0.0f}, {320, 50}, {0, 0}}, glm::vec4(1));
             banner->GetComponent<Image>()->raycastTarget = false;
             banner->SetTag(std::string(kBannerTag));
             // The banner's own label is not part of the count: HOME and NEXT are the two texts
             // expected.
             MakeText(*banner, "SdkBanner1Label", {{0.5f, 0.5f}, {300, 40}, {0, 0}}, "Test banner", 18);
         },
         {"Home lies under the banner SdkBanner1"}, 2, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new engine for each case, so that controls of one case cannot be counted in the next.
        Engine engine;
        GameObject* canvas = MakeCanvas(engine.activeScene(), "Canvas");
        c.build(*canvas);
        const LayoutReport r = CheckLayout(engine.System<UiSystem>(), MeasureUiText);
        EXPECT_EQ(r.texts, c.texts);
        EXPECT_EQ(r.controls, c.controls);
        // The sizes must agree before the loop indexes both lists. The message shows the first
        // problem found, if there is one.
        ASSERT_EQ(r.problems.size(), c.problems.size()) << (r.problems.empty() ? "" : r.problems[0]);
        for (size_t i = 0; i < c.problems.size(); ++i) EXPECT_NE(r.problems[i].find(c.problems[i]), std::string::npos) << r.problems[i];
    }
}

// A rounded fill is a cross of three rectangles and four disc quarters that never overlap, so a
// see-through colour blends once everywhere; the corners never grow past half the short side.
TEST(UiPass, RoundedCornersTileTheRectangleOnce) {
    Engine engine;
    UiPass& pass = UiPass::Install(engine);
    GameObject* canvas = MakeCanvas(engine.activeScene(), "Canvas");
    const glm::vec4 see{0.2f, 0.4f, 0.6f, 0.5f};
    GameObject* card = MakeImage(*canvas, "Card", {{0.5f, 0.5f}, {200, 100}, {0, 0}}, see);
    card->GetComponent<Image>()->cornerRadius = 80.0f;  // more than half of 100: held to 50
    OverlayBatch batch;
    pass.Build(batch, {1280, 720});
    // Three rectangles and four corners make seven. An eighth quad, or a missing one, stops the
    // test before the area is summed.
    ASSERT_EQ(QuadsOfColour(batch, see), 7);
    float area = 0.0f;
    const auto& v = batch.vertices();
    // The sum runs over the whole batch, so the card must be the only thing drawn.
    for (size_t i = 0; i + 3 < v.size(); i += 4) {
        const glm::vec2 size = v[i + 2].position - v[i].position;
        EXPECT_LE(std::min(size.x, size.y), 100.0f);
        area += size.x * size.y;
    }
    // With a radius of 50 the corners cover 4 x 50 x 50 = 10000 and the cross the other 10000. An
    // overlap would push the sum above 20000 and a gap would pull it below.
    EXPECT_FLOAT_EQ(area, 200.0f * 100.0f);
}
