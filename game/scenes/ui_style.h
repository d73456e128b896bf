#pragma once
#include <memory>

#include <glm/glm.hpp>

#include "engine/ui/graphic.h"
#include "engine/ui/ui_factory.h"

namespace rb::game::ui {

// The look every screen shares, written for the 1280 × 720 reference screen in canvas units.

// One type scale: every label takes one of these sizes.
constexpr int kTextCaption = 16;  // small print under a value, tile captions
constexpr int kTextBody = 20;     // rows of a card, captions beside values
constexpr int kTextButton = 24;   // button labels, values
constexpr int kTextHeading = 32;  // a card's title, big values
constexpr int kTextTitle = 48;    // a screen's title
constexpr int kTextHero = 64;     // the game's name

// One spacing grid: sizes, gaps and margins are multiples of it.
constexpr float kGrid = 8.0f;
constexpr float kGap = 2 * kGrid;     // between neighbouring controls
constexpr float kMargin = 4 * kGrid;  // from the screen's edges
constexpr float kRadius = 12.0f;      // panels and cards
constexpr float kButtonRadius = 8.0f;

// Colours.
constexpr glm::vec4 kCard{0.10f, 0.12f, 0.16f, 0.92f};
constexpr glm::vec4 kAccent{0.95f, 0.60f, 0.12f, 1.0f};  // the main action
constexpr glm::vec4 kQuiet{0.30f, 0.34f, 0.40f, 1.0f};   // the other actions
constexpr glm::vec4 kMark{1.0f, 0.86f, 0.20f, 1.0f};     // titles, values, highlights
constexpr glm::vec4 kLight{0.95f, 0.95f, 0.95f, 1.0f};
constexpr glm::vec4 kInk{0.08f, 0.06f, 0.04f, 1.0f};     // text on the accent colour

// A rectangle of size `size` whose centre sits `fromAnchor` canvas units from the anchor point
// (a fraction of the parent, 0..1 each). Controls of one row or column share one anchor, so they
// keep their spacing on any aspect ratio.
UiPlace Around(glm::vec2 anchor, glm::vec2 fromAnchor, glm::vec2 size);
// A rectangle centred on (cx, cy) of the reference screen, anchored at the same fraction of it.
UiPlace Centred(float cx, float cy, float w, float h);
// The centre of item `i` of `n` items `size` wide in a row centred on 0, `gap` apart.
float RowOffset(int i, int n, float size, float gap = kGap);

// The settings screen's grid, from the screen's middle: rows 56 units apart (row 0 at the top), a
// caption column ending at x -220, three 160-unit choices centred on x 100, and a right-hand column
// of switches at x 500. The privacy button sits under the last row, at y -192.
constexpr float kSettingsCaptionX = -340.0f;  // captions 240 wide, flush right
constexpr float kSettingsChoicesX = 100.0f;
constexpr float kSettingsRightX = 500.0f;     // switches 200 wide
inline float SettingsRowY(int row) { return 200.0f - 56.0f * static_cast<float>(row); }

// Rounds an image's corners (a panel, a card, a button).
void Round(GameObject* g, float radius = kButtonRadius);

enum class Icon { Pause, SoundOn, SoundOff, Light, Zoom };
// White pictograms (tinted by the image's colour), drawn by code once per process, for an image `on`
// an engine that draws pictures; elsewhere a sprite of the same size without a picture.
std::shared_ptr<const Sprite> IconSprite(Icon icon, const Component& on);
// An icon image filling `size` at the centre of `parent`, passing the pointer to the control below.
GameObject* AddIcon(GameObject& parent, const std::string& name, Icon icon, glm::vec2 size,
                    glm::vec4 color = kLight);

}  // namespace rb::game::ui
