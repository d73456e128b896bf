/*
 * Checks the UI from layout to input: where rectangles land on the screen, which graphic takes the
 * pointer, and what buttons and sliders do with it. Tests build a small scene in a UiWorld and
 * drive it in one of two ways. Automation steps such as Click name an object, act within the call
 * and return an empty string or the reason for failure. Real pointer events go in by position and
 * wait in a queue until the next Frame. Both rest on layout, since hits are decided by the screen
 * rectangles.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/core/engine.h"
#include "engine/ui/ui_factory.h"
#include "engine/ui/ui_system.h"

using namespace rb;

namespace {

// A fresh engine with one canvas at the reference resolution.
struct UiWorld {
    // Must stay the first member: ui and canvas are initialised from it in order of declaration,
    // and it is destroyed after them.
    Engine engine;
    UiSystem& ui = engine.System<UiSystem>();
    GameObject* canvas = MakeCanvas(engine.activeScene(), "Canvas");
    Scene& scene() { return engine.activeScene(); }
};

// Allows a thousandth of a pixel, as anchors and scales are fractions that do not multiply out
// exactly in float.
void ExpectRect(const UiRect& got, const UiRect& want) {
    EXPECT_NEAR(got.x, want.x, 1e-3f);
    EXPECT_NEAR(got.y, want.y, 1e-3f);
    EXPECT_NEAR(got.width, want.width, 1e-3f);
    EXPECT_NEAR(got.height, want.height, 1e-3f);
}

// The result is in screen pixels, so it can go straight into RaycastAt or PointerDown. It holds
// only for the screen size at the time of the call.
glm::vec2 CenterOf(GameObject* g) { return LayoutOf(*g).rect.center(); }

// ---- layout

TEST(UiLayout, AnchorsPivotAndSizeAtTwoScreenSizes) {
    // The child sits in a 400×200 parent centred on the canvas: at 1280×720 the parent is
    // (440, 260, 400, 200); at 1920×1080 everything is 1.5 times larger: (660, 390, 600, 300).
    struct Case {
        const char* what;
        // Size is the anchor span times the parent size plus sizeDelta. With the 10 unit inset
        // that is 400 - 20 = 380 by 200 - 20 = 180, which centred in the parent starts at (450,
        // 270). The anchored position moves the pivot away from the anchor, with y growing
        // upwards.
        glm::vec2 anchorMin, anchorMax, pivot, sizeDelta, anchoredPosition;
        float scale;
        UiRect at720, at1080;
    };
    const std::vector<Case> cases = {
        {"centred, fixed size", {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {100, 50}, {0, 0}, 1.0f,
         {590, 335, 100, 50}, {885, 502.5f, 150, 75}},
        {"lower-left corner, offset", {0, 0}, {0, 0}, {0, 0}, {100, 50}, {10, 20}, 1.0f,
         {450, 280, 100, 50}, {675, 420, 150, 75}},
        {"upper-right corner, pivot at its own corner", {1, 1}, {1, 1}, {1, 1}, {100, 50}, {-10, -10}, 1.0f,
         {730, 400, 100, 50}, {1095, 600, 150, 75}},
        {"stretched with a 10 unit inset", {0, 0}, {1, 1}, {0.5f, 0.5f}, {-20, -20}, {0, 0}, 1.0f,
         {450, 270, 380, 180}, {675, 405, 570, 270}},
        {"a bottom strip stretched across", {0, 0}, {1, 0}, {0.5f, 0}, {0, 40}, {0, 5}, 1.0f,
         {440, 265, 400, 40}, {660, 397.5f, 600, 60}},
        {"scaled twice about a corner pivot", {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {50, 50}, {0, 0}, 2.0f,
         {640, 360, 100, 100}, {960, 540, 150, 150}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        UiWorld w;
        GameObject* parent = MakeImage(*w.canvas, "Parent", {{0.5f, 0.5f}, {400, 200}}, glm::vec4(1));
        GameObject* child = w.scene().CreateObject("Child", &parent->transform());
        auto* rt = child->AddComponent<RectTransform>();
        rt->anchorMin = c.anchorMin;
        rt->anchorMax = c.anchorMax;
        rt->pivot = c.pivot;
        rt->sizeDelta = c.sizeDelta;
        rt->anchoredPosition = c.anchoredPosition;
        // Scale works about the pivot. In the last case 50 units doubled give 100 pixels that
        // still start at (640, 360), the lower-left pivot; a centred pivot would start them at
        // 590.
        child->transform().SetLocalScale({c.scale, c.scale, 1.0f});

        // No frame runs between a size change and the reading of the rectangle, so the layout must
        // follow the screen at once.
        w.ui.SetScreenSize({1280, 720});
        ExpectRect(rt->screenRect(), c.at720);
        w.ui.SetScreenSize({1920, 1080});
        ExpectRect(rt->screenRect(), c.at1080);
        // A child without a RectTransform fills its parent.
        GameObject* filler = w.scene().CreateObject("Filler", &child->transform());
        ExpectRect(LayoutOf(*filler).rect, rt->screenRect());
    }
}

TEST(UiLayout, CanvasScalesTheReferenceResolutionToTheScreen) {
    struct Case {
        glm::vec2 screen;
        // Weighs the width ratio against the height ratio: 0 takes the width, 1 the height, and
        // 0.5 their geometric mean. At 2560×720 the ratios are 2 and 1, which gives 2, 1 and the
        // square root of 2.
        float match;
        float scale;
    };
    const std::vector<Case> cases = {
        {{1280, 720}, 0.5f, 1.0f},         {{2560, 1440}, 0.5f, 2.0f}, {{640, 360}, 0.5f, 0.5f},
        {{2560, 720}, 0.5f, std::sqrt(2.0f)}, {{2560, 720}, 0.0f, 2.0f}, {{2560, 720}, 1.0f, 1.0f},
        {{1280, 1440}, 0.5f, std::sqrt(2.0f)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.screen.x << "x" << c.screen.y << " match " << c.match);
        UiWorld w;
        auto* canvas = w.canvas->GetComponent<Canvas>();
        canvas->matchWidthOrHeight = c.match;
        w.ui.SetScreenSize(c.screen);
        EXPECT_NEAR(canvas->scaleFactor(), c.scale, 1e-4f);
        // The canvas size is in units and not in pixels: at 2560×720 with match 0.5 it is about
        // 1810 units wide, and times 1.414 that is 2560 again.
        EXPECT_NEAR(canvas->size().x * c.scale, c.screen.x, 1e-2f);
        ExpectRect(LayoutOf(*w.canvas).rect, {0, 0, c.screen.x, c.screen.y});
    }
    // An object on no canvas has no screen rectangle.
    Engine engine;
    GameObject* loose = engine.activeScene().CreateObject("Loose");
    EXPECT_FALSE(LayoutOf(*loose).onCanvas());
}

// ---- hit testing

TEST(UiHitTest, TopmostRaycastTargetTakesThePointer) {
    UiWorld w;
    GameObject* play = MakeButton(*w.canvas, "Play", {{0.5f, 0.5f}, {200, 80}}, "Play");
    // An informing notice across the middle of the screen does not take the pointer.
    GameObject* notice = MakePanel(*w.canvas, "WelcomeNotice", glm::vec4(0, 0, 0, 0.5f), /*blocksPointer=*/false);
    MakeText(*notice, "WelcomeText", {{0.5f, 0.5f}, {600, 100}}, "Welcome!");
    // A question panel drawn later shields everything below it while active.
    GameObject* question = MakePanel(*w.canvas, "ExitPanel", glm::vec4(0, 0, 0, 0.8f));
    // A child is drawn after its parent, so the panel does not cover its own button. Yes also lies
    // clear of Play, so the two clicks below test the panel alone.
    MakeButton(*question, "Yes", {{0.3f, 0.3f}, {120, 60}}, "Yes");
    question->SetActive(false);

    // The notice already lies over the button here, yet the hit must go past it.
    UiHit hit = w.ui.RaycastAt(CenterOf(play));
    EXPECT_EQ(hit.control, play->GetComponent<Button>());
    EXPECT_EQ(w.ui.Click("Play"), "");

    question->SetActive(true);
    hit = w.ui.RaycastAt(CenterOf(play));
    // The panel's image stops the pointer, but there is no control on it or above it, so the hit
    // has a graphic and no control.
    EXPECT_EQ(hit.graphic, question->GetComponent<Image>());
    EXPECT_EQ(hit.control, nullptr);
    EXPECT_EQ(w.ui.Click("Play"), "Play is covered by ExitPanel");
    EXPECT_EQ(w.ui.Click("Yes"), "");

    // Drawing order is sibling order: moved below the button, the panel no longer covers it.
    question->transform().SetAsFirstSibling();
    EXPECT_EQ(w.ui.Click("Play"), "");
    // Puts the panel back over the button, so that the next click can succeed only because the
    // image is disabled.
    question->transform().SetAsLastSibling();

    // A disabled image is neither drawn nor in the way.
    question->GetComponent<Image>()->SetEnabled(false);
    EXPECT_EQ(w.ui.Click("Play"), "");
    question->GetComponent<Image>()->SetEnabled(true);

    // Nothing at all at an empty corner once the panel is gone.
    question->SetActive(false);
    EXPECT_FALSE(w.ui.RaycastAt({5, 5}));
    // The question panel, its button and that button's label are left out as inactive. The notice
    // counts although it takes no pointer: drawing and hit testing are separate matters.
    EXPECT_EQ(w.ui.DrawList().size(), 4u);  // button image, its label, the notice and its text
}

TEST(UiHitTest, CanvasesStackBySortOrderAndSurvivorsCount) {
    UiWorld w;
    MakeButton(*w.canvas, "Play", {{0.5f, 0.5f}, {200, 80}}, "Play");
    // An overlay made earlier but sorted above, kept across scene loads like the stand-in SDKs' overlays.
    GameObject* overlayCanvas = MakeCanvas(w.scene(), "OverlayCanvas", 100);
    GameObject* overlay = MakePanel(*overlayCanvas, "AdOverlay", glm::vec4(0, 0, 0, 1));
    MakeButton(*overlay, "AdClose", {{1, 1}, {60, 60}, {-40, -40}}, "X");
    // A canvas kept across loads must still take part in hit testing and in the canvas order.
    w.engine.KeepAcrossLoads(*overlayCanvas);
    // A canvas sorted below the first one, made last.
    GameObject* back = MakeCanvas(w.scene(), "Backdrop", -5);
    MakePanel(*back, "Backdrop", glm::vec4(0.2f, 0.2f, 0.2f, 1));

    EXPECT_EQ(w.ui.Click("Play"), "Play is covered by AdOverlay");
    EXPECT_EQ(w.ui.Click("AdClose"), "");
    overlayCanvas->SetActive(false);
    EXPECT_EQ(w.ui.Click("Play"), "");
    const auto canvases = w.ui.Canvases();
    // The inactive overlay is not listed. The rest come back to front by sort order, so Backdrop
    // at -5 is first although it was made last.
    ASSERT_EQ(canvases.size(), 2u);
    EXPECT_EQ(canvases[0]->name(), "Backdrop");
    EXPECT_EQ(canvases[1]->name(), "Canvas");
}

TEST(UiHitTest, ALabelThatTakesThePointerPassesItToItsButton) {
    UiWorld w;
    GameObject* play = MakeButton(*w.canvas, "Play", {{0.5f, 0.5f}, {200, 80}}, "Play", "PlayLabel");
    GameObject* label = play->GetComponent<Button>()->FindChild("PlayLabel");
    ASSERT_NE(label, nullptr);
    // Makes the label, drawn over the button's image, the graphic that is hit. The control must
    // then be found by going up from the label to its button.
    label->GetComponent<Text>()->raycastTarget = true;
    const UiHit hit = w.ui.RaycastAt(CenterOf(play));
    EXPECT_EQ(hit.graphic, label->GetComponent<Text>());
    EXPECT_EQ(hit.control, play->GetComponent<Button>());
    EXPECT_EQ(w.ui.Click("Play"), "");
}

// ---- automation steps

TEST(UiAutomation, PointerStepsFailWithAClearReason) {
    struct Case {
        const char* what;
        // Runs after the common scene is built and changes one thing in it; an empty function
        // leaves the scene as it is.
        std::function<void(UiWorld&, GameObject* play)> setUp;
        const char* target;
        // The exact text the step returns; an empty string means it succeeded.
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"ok", [](UiWorld&, GameObject*) {}, "Play", ""},
        {"missing", [](UiWorld&, GameObject*) {}, "Nope", "no object named Nope"},
        {"inactive itself", [](UiWorld&, GameObject* p) { p->SetActive(false); }, "Play", "Play is inactive"},
        {"inactive parent",
         [](UiWorld& w, GameObject*) { w.scene().Find("Menu")->SetActive(false); }, "Play", "Play is inactive"},
        {"locked", [](UiWorld&, GameObject* p) { p->GetComponent<Button>()->SetInteractable(false); }, "Play",
         "Play is not clickable"},
        {"covered by a panel",
         [](UiWorld& w, GameObject*) { MakePanel(*w.canvas, "LoadingPanel", glm::vec4(0, 0, 0, 1)); }, "Play",
         "Play is covered by LoadingPanel"},
        {"covered by another button",
         [](UiWorld& w, GameObject*) { MakeButton(*w.canvas, "Other", {{0.5f, 0.5f}, {40, 40}}, "O"); }, "Play",
         "Play is covered by Other"},
        {"covered by a locked button",
         [](UiWorld& w, GameObject*) {
             // A button that cannot be clicked still blocks what lies below it, so locking it must
             // not let the click through to Play.
             MakeButton(*w.canvas, "Lev2", {{0.5f, 0.5f}, {40, 40}}, "2")->GetComponent<Button>()->SetInteractable(false);
         },
         "Play", "Play is covered by Lev2"},
        {"not a control", [](UiWorld&, GameObject*) {}, "Logo", "Logo is not a button or slider"},
        {"no raycast target",
         [](UiWorld&, GameObject* p) {
             // The pointer now falls through to the Menu panel behind the button. The reason must
             // say that Play takes no pointer, not that Menu covers it.
             p->GetComponent<Image>()->raycastTarget = false;
         },
         "Play", "Play does not take the pointer (no raycast target at its centre)"},
        {"a notice over it does not matter",
         [](UiWorld& w, GameObject*) { MakePanel(*w.canvas, "SorryPopUp", glm::vec4(1), false); }, "Play", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        UiWorld w;
        // Fills the canvas behind Play and is its parent, so hiding it makes Play inactive and its
        // image is what a pointer meets where Play takes none.
        GameObject* menu = MakePanel(*w.canvas, "Menu", glm::vec4(0.1f, 0.1f, 0.1f, 1));
        GameObject* play = MakeButton(*menu, "Play", {{0.5f, 0.5f}, {200, 80}}, "Play");
        MakeImage(*menu, "Logo", {{0.5f, 0.9f}, {300, 100}}, glm::vec4(1));
        int events = 0;
        auto* b = play->GetComponent<Button>();
        b->onPointerDown.AddListener([&] { ++events; });
        b->onPointerUp.AddListener([&] { ++events; });
        b->onClick.AddListener([&] { ++events; });
        c.setUp(w, play);
        // The order matters, as the steps share one scene: press leaves Play held and release
        // completes it. A working case counts 3 + 1 + 2 = 6 events, and a failing case must give
        // the same reason for all three steps.
        for (const char* step : {"click", "press", "release"}) {
            SCOPED_TRACE(step);
            const std::string got = std::string(step) == "click" ? w.ui.Click(c.target)
                                    : std::string(step) == "press" ? w.ui.Press(c.target)
                                                                     : w.ui.Release(c.target);
            EXPECT_EQ(got, c.expected);
        }
        // A failed step runs nothing; a good one runs down+up+click, then down, then up+click (a press
        // and a release on the same control make a click).
        EXPECT_EQ(events, c.expected.empty() ? 6 : 0);
    }
}

TEST(UiAutomation, ClickRunsHandlersInOrderWithinTheCall) {
    UiWorld w;
    GameObject* play = MakeButton(*w.canvas, "Play", {{0.5f, 0.5f}, {200, 80}}, "Play");
    auto* b = play->GetComponent<Button>();
    std::vector<std::string> log;
    b->onPointerDown.AddListener([&] { log.push_back("down"); });
    b->onPointerUp.AddListener([&] { log.push_back("up"); });
    // The number is captured by value because the loop variable is gone when the listeners run.
    // Three of them show that listeners run in the order they were added.
    for (int i = 1; i <= 3; ++i) b->onClick.AddListener([&log, i] { log.push_back("click" + std::to_string(i)); });
    // A listener added while the click runs takes part from the next click.
    b->onClick.AddListener([&] { b->onClick.AddListener([&] { log.push_back("late"); }); });

    const int64_t frame = w.engine.time().frameCount;
    ASSERT_EQ(w.ui.Click("Play"), "");
    EXPECT_EQ(w.engine.time().frameCount, frame);  // no frame ran
    EXPECT_EQ(log, (std::vector<std::string>{"down", "up", "click1", "click2", "click3"}));

    log.clear();
    ASSERT_EQ(w.ui.Click("Play"), "");
    // There is just one late entry: the adding listener runs again during this click, but what it
    // adds now has to wait for a third click.
    EXPECT_EQ(log, (std::vector<std::string>{"down", "up", "click1", "click2", "click3", "late"}));

    log.clear();
    // Clears the click listeners only; down and up are separate events and keep theirs.
    b->onClick.RemoveAllListeners();
    ASSERT_EQ(w.ui.Click("Play"), "");
    EXPECT_EQ(log, (std::vector<std::string>{"down", "up"}));
}

TEST(UiAutomation, AThrowingListenerIsReportedAndTheOthersStillRun) {
    UiWorld w;
    std::vector<std::string> errors;
    // Gathers what listeners throw, so the test can check that the report names both the object
    // and the message.
    w.engine.SetErrorHandler([&](const std::string& where, const std::string& what) { errors.push_back(where + ": " + what); });
    auto* b = MakeButton(*w.canvas, "Share", {{0.5f, 0.5f}, {200, 80}}, "Share")->GetComponent<Button>();
    int after = 0;
    b->onClick.AddListener([] { throw std::runtime_error("no share target"); });
    b->onClick.AddListener([&] { ++after; });
    // The result tells whether the click reached the button, not whether its listeners succeeded,
    // so it stays empty although one of them throws.
    EXPECT_EQ(w.ui.Click("Share"), "");
    EXPECT_EQ(after, 1);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("Share"), std::string::npos);
    EXPECT_NE(errors[0].find("no share target"), std::string::npos);
}

TEST(UiAutomation, AClickThatHidesItsOwnPanelStillCompletes) {
    UiWorld w;
    GameObject* pause = MakePanel(*w.canvas, "PausePanel", glm::vec4(0, 0, 0, 0.7f));
    auto* resume = MakeButton(*pause, "Resume", {{0.5f, 0.5f}, {200, 80}}, "Resume")->GetComponent<Button>();
    int clicks = 0;
    resume->onClick.AddListener([&] {
        ++clicks;
        // Makes the button inactive while its own click event is still running. The call must
        // still finish normally, and only the next click is refused.
        pause->SetActive(false);
    });
    EXPECT_EQ(w.ui.Click("Resume"), "");
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(w.ui.Click("Resume"), "Resume is inactive");
}

TEST(UiAutomation, ButtonFindsChildrenByName) {
    UiWorld w;
    GameObject* lev = MakeButton(*w.canvas, "Lev3", {{0.5f, 0.5f}, {100, 100}}, "3");
    GameObject* lock = MakeImage(*lev, "LockImage", {}, glm::vec4(1));
    GameObject* deco = MakeImage(*lev, "Decor", {}, glm::vec4(1));
    GameObject* stars = MakeImage(*deco, "ShineStars", {}, glm::vec4(1));
    // Inactive on purpose: the search must find hidden children too, since a hidden child is often
    // what a caller wants to show.
    stars->SetActive(false);
    auto* b = lev->GetComponent<Button>();
    EXPECT_EQ(b->FindChild("LockImage"), lock);
    EXPECT_EQ(b->FindChild("ShineStars"), stars);  // below a direct child, inactive
    // A slash walks down level by level, while the plain name above is found at any of the depths
    // tried here.
    EXPECT_EQ(b->FindChild("Decor/ShineStars"), stars);
    EXPECT_EQ(b->FindChild("Missing"), nullptr);
}

TEST(UiAutomation, GetTextReadsMarkupExactly) {
    UiWorld w;
    MakeText(*w.canvas, "CollectingThings_Text", {}, "CHECKPOINTS: <COLOR=orange>2</COLOR>/5");
    // The last argument names the label object, but the test reads the text through the button's
    // own name.
    MakeButton(*w.canvas, "PrivacyPolicy", {{0.1f, 0.1f}}, "Privacy Policy", "PrivacyPolicyBtnText");
    GameObject* hidden = MakeText(*w.canvas, "CountDownTextR", {}, "5");
    hidden->SetActive(false);
    MakeImage(*w.canvas, "Logo", {}, glm::vec4(1));

    // Filled by GetText, whose return value is only the reason for failure. The string arrives
    // with its tags, not in plain form.
    std::string text;
    EXPECT_EQ(w.ui.GetText("CollectingThings_Text", text), "");
    EXPECT_EQ(text, "CHECKPOINTS: <COLOR=orange>2</COLOR>/5");
    EXPECT_EQ(w.ui.GetText("PrivacyPolicy", text), "");  // the button's label
    EXPECT_EQ(text, "Privacy Policy");
    EXPECT_EQ(w.ui.GetText("CountDownTextR", text), "");  // inactive texts can be read
    EXPECT_EQ(text, "5");
    EXPECT_EQ(w.ui.GetText("Logo", text), "Logo has no text");
    EXPECT_EQ(w.ui.GetText("Nope", text), "no object named Nope");
}

// ---- the real pointer

TEST(UiPointer, PressAndReleaseOnTheSameButtonIsAClick) {
    UiWorld w;
    GameObject* play = MakeButton(*w.canvas, "Play", {{0.5f, 0.5f}, {200, 80}}, "Play");
    auto* b = play->GetComponent<Button>();
    std::vector<std::string> log;
    b->onPointerDown.AddListener([&] { log.push_back("down"); });
    b->onPointerUp.AddListener([&] { log.push_back("up"); });
    b->onClick.AddListener([&] { log.push_back("click"); });
    const glm::vec2 centre = CenterOf(play);

    // Unlike the automation Click, this only queues the event, so the log stays empty until Frame
    // works through the queue.
    w.ui.PointerDown(centre);
    EXPECT_TRUE(log.empty());  // events wait for the next frame
    w.engine.Frame();
    EXPECT_EQ(log, (std::vector<std::string>{"down"}));
    EXPECT_TRUE(b->isPressed());
    EXPECT_TRUE(w.ui.pointerHeld());
    w.ui.PointerUp(centre);
    w.engine.Frame();
    EXPECT_EQ(log, (std::vector<std::string>{"down", "up", "click"}));
    EXPECT_FALSE(b->isPressed());

    // Released away from the button: it hears the release, but no click.
    log.clear();
    // All three events are queued before a single Frame, which must handle them in order. The
    // button that took the press also gets the release, wherever the pointer is by then.
    w.ui.PointerDown(centre);
    w.ui.PointerMove({10, 10});
    w.ui.PointerUp({10, 10});
    w.engine.Frame();
    EXPECT_EQ(log, (std::vector<std::string>{"down", "up"}));

    // Pressed on empty space and released on the button: nothing.
    log.clear();
    w.ui.PointerDown({10, 10});
    w.ui.PointerUp(centre);
    w.engine.Frame();
    EXPECT_TRUE(log.empty());

    // A locked button under the pointer takes nothing.
    b->SetInteractable(false);
    w.ui.PointerDown(centre);
    w.ui.PointerUp(centre);
    w.engine.Frame();
    EXPECT_TRUE(log.empty());
    EXPECT_TRUE(w.ui.IsPointerOverUi());  // but it still shields the world below
}

// ---- sliders

TEST(UiSlider, ValueStaysInRangeAndChangesAreAnnounced) {
    UiWorld w;
    auto* s = MakeSlider(*w.canvas, "CameraZoomSlider", {{0.5f, 0.5f}, {400, 40}}, 0, 10, 5)->GetComponent<Slider>();
    std::vector<float> changes;
    s->onValueChanged.AddListener([&](float v) { changes.push_back(v); });

    struct Step {
        const char* what;
        // Steps share one slider and start from the value the step before left, so their order
        // cannot be changed without new expected values.
        std::function<void()> act;
        float value;
        std::vector<float> announced;  // changes announced by this step
    };
    // When the minimum goes to 3 it is above the maximum of 2 until that is raised to 8, and only
    // one change, to 3, may be announced. The range is then 3 to 8, so normalized 0.5 gives 3 +
    // 0.5 × 5 = 5.5.
    const std::vector<Step> steps = {
        {"inside", [&] { s->SetValue(3.4f); }, 3.4f, {3.4f}},
        {"same value again", [&] { s->SetValue(3.4f); }, 3.4f, {}},
        {"below the minimum", [&] { s->SetValue(-5); }, 0, {0}},
        {"above the maximum", [&] { s->SetValue(15); }, 10, {10}},
        {"not a number", [&] { s->SetValue(std::nanf("")); }, 10, {}},
        {"without notice", [&] { s->SetValueWithoutNotify(6); }, 6, {}},
        {"whole numbers round", [&] { s->SetWholeNumbers(true); s->SetValue(3.6f); }, 4, {4}},
        {"a lower maximum pulls the value in", [&] { s->SetMaxValue(2); }, 2, {2}},
        {"a higher minimum pushes it up", [&] { s->SetMinValue(3); s->SetMaxValue(8); }, 3, {3}},
        {"normalized", [&] { s->SetWholeNumbers(false); s->SetNormalizedValue(0.5f); }, 5.5f, {5.5f}},
    };
    for (const auto& st : steps) {
        SCOPED_TRACE(st.what);
        // Emptied for each step, so a change announced twice, or announced when the value stayed
        // the same, fails that step alone.
        changes.clear();
        st.act();
        EXPECT_FLOAT_EQ(s->value(), st.value);
        EXPECT_EQ(changes, st.announced);
    }
    EXPECT_FLOAT_EQ(s->normalizedValue(), 0.5f);
}

// Polls the slider once a frame, as a game script would, and notes the value only while the slider
// is held. A press that came and went between two frames would never be noticed here.
struct HeldReader : public Behaviour {
    Slider* slider = nullptr;
    bool sawHeld = false;
    // Starts outside the slider's range of 0.5 to 1.5, so a value that was never read cannot pass
    // for a real one.
    float seen = -1;
    void Update() override {
        if (slider->isPressed()) {
            sawHeld = true;
            seen = slider->value();
        }
    }
};

TEST(UiSlider, SlideHoldsTheSliderForOneFrame) {
    UiWorld w;
    GameObject* obj = MakeSlider(*w.canvas, "WheelRadiusSlider", {{0.5f, 0.5f}, {400, 40}}, 0.5f, 1.5f, 1.0f);
    auto* s = obj->GetComponent<Slider>();
    std::vector<std::string> log;
    s->onPointerDown.AddListener([&] { log.push_back("down"); });
    // Four characters keep two decimals: 1.25 is printed as 1.250000 and cut to 1.25.
    s->onValueChanged.AddListener([&](float v) { log.push_back("value " + std::to_string(v).substr(0, 4)); });
    s->onPointerUp.AddListener([&] { log.push_back("up"); });
    auto* reader = w.scene().CreateObject("Reader")->AddComponent<HeldReader>();
    // Must be set before the first frame, because Update reads through it without a check.
    reader->slider = s;

    const int64_t frame = w.engine.time().frameCount;
    // Slide runs one frame itself, after the press and the new value and before the release. That
    // is why the reader sees the slider held at 1.25 although it is free again when the call
    // returns.
    ASSERT_EQ(w.ui.Slide("WheelRadiusSlider", 1.25f), "");
    EXPECT_EQ(w.engine.time().frameCount, frame + 1);
    EXPECT_TRUE(reader->sawHeld);
    EXPECT_FLOAT_EQ(reader->seen, 1.25f);
    EXPECT_FALSE(s->isPressed());
    EXPECT_EQ(log, (std::vector<std::string>{"down", "value 1.25", "up"}));

    // Past the end the slider stops at its end, as a drag would.
    ASSERT_EQ(w.ui.Slide("WheelRadiusSlider", 9.0f), "");
    // 9 is past the maximum, so the value stops at 1.5 and the call still counts as a success.
    EXPECT_FLOAT_EQ(s->value(), 1.5f);

    // Press and release by automation leave the value where it is.
    log.clear();
    ASSERT_EQ(w.ui.Press("WheelRadiusSlider"), "");
    EXPECT_TRUE(s->isPressed());
    ASSERT_EQ(w.ui.Release("WheelRadiusSlider"), "");
    EXPECT_EQ(log, (std::vector<std::string>{"down", "up"}));
    // A real pointer pressed at the slider's centre would set 1.0, halfway between 0.5 and 1.5.
    // The automation press must not move the value like that.
    EXPECT_FLOAT_EQ(s->value(), 1.5f);

    MakeButton(*w.canvas, "Pause", {{0.1f, 0.9f}}, "II");
    // A button is a control but has no value to slide, so it gets a reason of its own, different
    // from that for a missing object.
    EXPECT_EQ(w.ui.Slide("Pause", 1.0f), "Pause is not a slider");
    EXPECT_EQ(w.ui.Slide("Nope", 1.0f), "no object named Nope");
}

TEST(UiSlider, ThePointerDragsTheValue) {
    UiWorld w;
    // 400 units wide from x = 440 to 840 at 1280×720.
    GameObject* obj = MakeSlider(*w.canvas, "WheelWidthSlider", {{0.5f, 0.5f}, {400, 40}}, 0, 100, 50);
    auto* s = obj->GetComponent<Slider>();
    int ups = 0;
    s->onPointerUp.AddListener([&] { ++ups; });
    // The press alone already moves the value: 540 is 100 pixels into the 400, a quarter of the
    // way, which gives 25.
    w.ui.PointerDown({540, 360});
    w.engine.Frame();
    EXPECT_FLOAT_EQ(s->value(), 25);
    // The slider is still held from the frame before, so a move is enough: (740 - 440) / 400 =
    // 0.75, which gives 75.
    w.ui.PointerMove({740, 360});
    w.engine.Frame();
    EXPECT_FLOAT_EQ(s->value(), 75);
    w.ui.PointerMove({2000, 360});  // beyond the end
    w.ui.PointerUp({2000, 360});
    // Pointer and release are far outside the rectangle, yet the held slider follows to its end
    // and hears the release once.
    w.engine.Frame();
    EXPECT_FLOAT_EQ(s->value(), 100);
    EXPECT_EQ(ups, 1);

    // Drawing geometry follows the value.
    s->SetValue(25);
    const UiRect r = LayoutOf(*obj).rect;
    // The fill runs from the left edge to the value: a quarter of 400 is 100 pixels.
    ExpectRect(s->FillRect(r), {440, 340, 100, 40});
    // The handle is centred on the value: 25 lies at x = 540, so its 40 pixels start at 520.
    ExpectRect(s->HandleRect(r), {520, 340, 40, 40});
}

}  // namespace
