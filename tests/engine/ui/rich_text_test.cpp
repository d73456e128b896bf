/*
 * Checks how marked-up text becomes styled runs, how colour values are read, and how the Text
 * component uses both. Parsing cases compare the text, colour, weight and size of each run with a
 * list of expected runs. Markup that does not form a valid pair must come through as ordinary
 * characters, so no input text is lost. The last test shows that Text keeps the string as given
 * and derives its plain form and runs from it.
 */
#include <gtest/gtest.h>

#include "engine/core/engine.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rich_text.h"

using namespace rb;

namespace {

// Differs from the tag colours below, so a run that wrongly keeps or loses the base colour shows
// up.
constexpr glm::vec4 kBase{0.2f, 0.3f, 0.4f, 1.0f};
constexpr glm::vec4 kRed{1, 0, 0, 1};
constexpr glm::vec4 kBlue{0, 0, 1, 1};
constexpr glm::vec4 kLime{0, 1, 0, 1};
// The green channel is 165 of 255, the same as hex a5, so the name and #ffa500 must give equal
// colours.
constexpr glm::vec4 kOrange{1.0f, 165.0f / 255.0f, 0.0f, 1.0f};
constexpr glm::vec4 kYellow{1, 1, 0, 1};

// The defaults describe text outside any tag, so a case lists only what its tags change. Size 0
// means that no size tag applies.
struct Run {
    std::string text;
    glm::vec4 color = kBase;
    bool bold = false;
    int size = 0;
};

struct MarkupCase {
    const char* what;
    std::string input;
    std::vector<Run> runs;
};

// The tolerance absorbs float rounding but is far below one colour step, 1/255 or about 0.0039, so
// a channel that is off by one still fails.
void ExpectColor(const glm::vec4& a, const glm::vec4& b, const std::string& ctx) {
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(a[i], b[i], 1e-4f) << ctx << " channel " << i;
}

TEST(RichText, ParsesMarkupIntoRunsAndKeepsBadMarkupAsText) {
    // Rejected tags join the text around them: a stray closing tag between a and b gives one run,
    // not three.
    const std::vector<MarkupCase> cases = {
        {"plain", "plain words", {{"plain words"}}},
        {"empty", "", {}},
        {"the game's checkpoint label", "CHECKPOINTS: <COLOR=orange>3</COLOR>/5",
         {{"CHECKPOINTS: "}, {"3", kOrange}, {"/5"}}},
        {"hex, upper case digits", "<color=#FF0000>red</color>", {{"red", kRed}}},
        {"tag in mixed case, hex with alpha", "<Color=#00ff0080>half</cOlOr>",
         {{"half", {0, 1, 0, 128.0f / 255.0f}}}},
        {"nested colours", "<color=red>a<color=blue>b</color>c</color>", {{"a", kRed}, {"b", kBlue}, {"c", kRed}}},
        {"bold around a colour", "<b>x<color=lime>y</color></b>z", {{"x", kBase, true}, {"y", kLime, true}, {"z"}}},
        {"quoted value", "<color=\"yellow\">y</color>", {{"y", kYellow}}},
        {"size", "<size=30>big</size> small", {{"big", kBase, false, 30}, {" small"}}},
        {"unknown tag", "<blink>hi</blink>", {{"<blink>hi</blink>"}}},
        {"unknown colour name", "<color=chartreuse>x</color>", {{"<color=chartreuse>x</color>"}}},
        {"hex too short", "<color=#12345>x</color>", {{"<color=#12345>x</color>"}}},
        {"never closed", "<color=red>open", {{"<color=red>open"}}},
        {"close without open", "a</color>b", {{"a</color>b"}}},
        {"crossed tags: the inner pair holds, the rest is text", "<b><color=red>x</b></color>",
         {{"<b>"}, {"x</b>", kRed}}},
        {"a lone less-than sign", "5 < 6 and <color=red>7</color>", {{"5 < 6 and "}, {"7", kRed}}},
        {"a value on a closing tag", "<color=red>x</color=red>", {{"<color=red>x</color=red>"}}},
        {"unclosed bracket", "<color=red", {{"<color=red"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<TextRun> runs = ParseRichText(c.input, kBase);
        // Must stop the test on a mismatch, because the loop below indexes both lists by the same
        // count.
        ASSERT_EQ(runs.size(), c.runs.size());
        for (size_t i = 0; i < runs.size(); ++i) {
            EXPECT_EQ(runs[i].text, c.runs[i].text);
            ExpectColor(runs[i].color, c.runs[i].color, runs[i].text);
            EXPECT_EQ(runs[i].bold, c.runs[i].bold);
            EXPECT_EQ(runs[i].size, c.runs[i].size);
        }
    }
}

TEST(RichText, ParsesColourNamesAndHex) {
    struct Case {
        const char* text;
        // No value means the text must be refused. Hex needs the # and is accepted here with six
        // digits, or eight with alpha; seven digits are refused.
        std::optional<glm::vec4> expected;
    };
    const std::vector<Case> cases = {
        {"orange", kOrange},       {"ORANGE", kOrange},   {"#ffa500", kOrange}, {"#FFA500FF", kOrange},
        {"grey", glm::vec4(128.0f / 255.0f, 128.0f / 255.0f, 128.0f / 255.0f, 1.0f)},
        {"#00000000", glm::vec4(0.0f)}, {"", std::nullopt},    {"#", std::nullopt},  {"#ggg000", std::nullopt},
        {"orang", std::nullopt},   {"#1234567", std::nullopt}, {"ffa500", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const auto got = ParseColor(c.text);
        ASSERT_EQ(got.has_value(), c.expected.has_value());
        if (got) ExpectColor(*got, *c.expected, c.text);
    }
}

TEST(RichText, TextKeepsMarkupAndReadsPlain) {
    Engine engine;
    GameObject* g = engine.activeScene().CreateObject("Label");
    auto* t = g->AddComponent<Text>();
    t->color = kBase;
    t->SetText("<COLOR=orange> FINISH </COLOR>");
    EXPECT_EQ(t->text(), "<COLOR=orange> FINISH </COLOR>");
    EXPECT_EQ(t->PlainText(), " FINISH ");
    ASSERT_EQ(t->Runs().size(), 1u);
    ExpectColor(t->Runs()[0].color, kOrange, "run");

    // Only the flag changes and SetText is not called again, so the plain text and the runs must
    // both follow the flag and not an earlier parse.
    t->richText = false;  // shown as typed
    EXPECT_EQ(t->PlainText(), "<COLOR=orange> FINISH </COLOR>");
    ASSERT_EQ(t->Runs().size(), 1u);
    ExpectColor(t->Runs()[0].color, kBase, "plain run");
}

}  // namespace
