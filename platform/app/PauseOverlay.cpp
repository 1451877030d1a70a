/*
 * Draws the pause screen from widgets the overlay owns itself, with no world objects behind them,
 * so it lays them out by hand: Place writes each rectangle's pixel corners and scale. DrawOverlay
 * and ButtonRect share Place and the same constants, which keeps the area HitTest accepts equal to
 * the button drawn. The layout is worked out again from the screen size on each call, so a resized
 * window needs no notification.
 */
#include "platform/app/PauseOverlay.h"

#include <algorithm>

namespace Platform {
namespace {

constexpr glm::vec2 kReference{1080.0f, 1920.0f};
constexpr glm::vec2 kPanelSize{780.0f, 820.0f};
constexpr glm::vec2 kButtonSize{560.0f, 150.0f};
// Positive is up. With buttons 150 high, Resume spans -35 to 115 and Quit -235 to -85, which
// leaves a gap of 50 between them.
constexpr float kResumeY = 40.0f, kQuitY = -160.0f, kTitleY = 260.0f, kHintY = -320.0f;  // from the centre

const glm::vec4 kDim{0.02f, 0.02f, 0.05f, 0.62f};
const glm::vec4 kPanel{0.11f, 0.12f, 0.18f, 0.94f};
const glm::vec4 kResume{0.99f, 0.78f, 0.20f, 1.0f}, kResumeHover{1.0f, 0.88f, 0.45f, 1.0f};
const glm::vec4 kQuit{0.30f, 0.32f, 0.42f, 1.0f}, kQuitHover{0.42f, 0.45f, 0.58f, 1.0f};
const glm::vec4 kDark{0.10f, 0.09f, 0.12f, 1.0f}, kLight{0.96f, 0.96f, 0.98f, 1.0f},
    kGrey{0.70f, 0.72f, 0.80f, 1.0f};

// The smaller ratio wins so that the whole reference area fits: a 1920 × 1080 screen gives
// min(1.78, 0.5625) = 0.5625.
float ScaleFor(glm::ivec2 screen) {
    return std::min(static_cast<float>(screen.x) / kReference.x, static_cast<float>(screen.y) / kReference.y);
}

}  // namespace

PauseOverlay::PauseOverlay() {
    _dim.color = kDim;
    _panel.image.color = kPanel;
    _panel.image.cornerRadius = 56.0f;
    _panel.text.text = "Paused";
    _panel.text.fontSize = 110.0f;
    _panel.text.color = kLight;
    _resume.image.cornerRadius = 44.0f;
    _resume.text.text = "Resume";
    _resume.text.fontSize = 68.0f;
    _resume.text.color = kDark;
    _quit.image.cornerRadius = 44.0f;
    _quit.text.text = "Quit";
    _quit.text.fontSize = 68.0f;
    _quit.text.color = kLight;
    _hint.text = "Esc to resume";
    _hint.fontSize = 44.0f;
    _hint.color = kGrey;
    for (Text* t : {&_panel.text, &_resume.text, &_quit.text, &_hint}) t->wrap = false;
}

void PauseOverlay::Place(RectTransform& rect, glm::vec2 centre, glm::vec2 size, glm::ivec2 screenSize) {
    const float scale = ScaleFor(screenSize);
    const glm::vec2 middle = glm::vec2(screenSize) * 0.5f;
    // On a 1920 × 1080 screen the Resume button is centred at (960, 562.5) and is 315 pixels wide.
    rect._screen.min = middle + (centre - size * 0.5f) * scale;
    rect._screen.max = middle + (centre + size * 0.5f) * scale;
    // Font sizes and corner radii are in reference units, so the rectangle carries the scale as
    // well as its pixel corners.
    rect._map.scale = glm::vec2(scale);
}

ScreenRect PauseOverlay::ButtonRect(Button button, glm::ivec2 screenSize) const {
    RectTransform rect;
    if (button == Button::None) return {};
    Place(rect, {0.0f, button == Button::Resume ? kResumeY : kQuitY}, kButtonSize, screenSize);
    return rect.Rect();
}

// Decides by geometry alone, whether or not the overlay is visible; a point on the panel but
// outside both buttons gives None.
PauseOverlay::Button PauseOverlay::HitTest(glm::vec2 screenPixel, glm::ivec2 screenSize) const {
    for (Button b : {Button::Resume, Button::Quit})
        if (ButtonRect(b, screenSize).Contains(screenPixel)) return b;
    return Button::None;
}

void PauseOverlay::DrawOverlay(RenderDevice& device, glm::ivec2 screenSize) {
    // A screen without area would scale the layout to nothing.
    if (!_visible || screenSize.x <= 0 || screenSize.y <= 0) return;
    _screenRect._screen = {{0.0f, 0.0f}, glm::vec2(screenSize)};
    Place(_panel.rect, {0.0f, 0.0f}, kPanelSize, screenSize);
    Place(_resume.rect, {0.0f, kResumeY}, kButtonSize, screenSize);
    Place(_quit.rect, {0.0f, kQuitY}, kButtonSize, screenSize);
    Place(_hintRect, {0.0f, kHintY}, {kPanelSize.x, 80.0f}, screenSize);
    // The title gets a rectangle of its own, since the panel's covers the whole box and the text
    // belongs near its top.
    RectTransform title;
    Place(title, {0.0f, kTitleY}, {kPanelSize.x, 160.0f}, screenSize);
    _resume.image.color = _hover == Button::Resume ? kResumeHover : kResume;
    _quit.image.color = _hover == Button::Quit ? kQuitHover : kQuit;

    _list.Clear();
    // The list takes a single font atlas, and the hint's font stands for all four texts. Without
    // one, the shapes are still drawn but the texts are skipped.
    _list.font = _hint.UsesFont() ? &_hint.UsesFont()->Atlas() : nullptr;
    UiBuilder out{_list};
    // Back to front: the dimming goes first, then the panel, the buttons and the texts.
    _dim.Build(_screenRect, out);
    _panel.image.Build(_panel.rect, out);
    _resume.image.Build(_resume.rect, out);
    _quit.image.Build(_quit.rect, out);
    if (_list.font) {
        _panel.text.Build(title, out);
        _resume.text.Build(_resume.rect, out);
        _quit.text.Build(_quit.rect, out);
        _hint.Build(_hintRect, out);
    }
    device.DrawUi(_list, screenSize);
}

}  // namespace Platform
