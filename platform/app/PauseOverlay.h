#pragma once
// The pause screen of a desktop window: the game's frozen image dimmed, "Paused" on a panel and
// two buttons, Resume and Quit. It knows nothing of the game: the window loop shows it, asks it
// which button a click landed on, and draws it over the frozen frame through the render system's
// overlays (after the game's own UI).
//
// Its layout is in the UI's reference units (1080 × 1920 portrait), scaled to fit the screen.
#include <string>

#include "platform/render/RenderSystem.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"

namespace Platform {

class PauseOverlay final : public RenderOverlay {
public:
    // Over the game's UI.
    static constexpr int Order = 1000;
    enum class Button { None, Resume, Quit };

    PauseOverlay();

    void SetVisible(bool visible) { _visible = visible; }
    bool Visible() const { return _visible; }
    // The line under the buttons (how to resume).
    void SetHint(std::string hint) { _hint.text = std::move(hint); }

    // The button under a point in screen pixels (origin bottom-left, y up) on a screen that size.
    Button HitTest(glm::vec2 screenPixel, glm::ivec2 screenSize) const;
    // A button's rectangle in screen pixels on a screen that size.
    ScreenRect ButtonRect(Button button, glm::ivec2 screenSize) const;
    // The button drawn highlighted (the one under the mouse), or None.
    void SetHover(Button button) { _hover = button; }

    void DrawOverlay(RenderDevice& device, glm::ivec2 screenSize) override;

private:
    struct Part {
        RectTransform rect;
        Image image;
        Text text;
    };
    // Puts a part's rectangle at a centre and size in reference units on this screen.
    static void Place(RectTransform& rect, glm::vec2 centre, glm::vec2 size, glm::ivec2 screenSize);

    bool _visible = false;
    Button _hover = Button::None;
    RectTransform _screenRect;
    Image _dim;
    Part _panel, _resume, _quit;
    RectTransform _hintRect;
    Text _hint;
    UiDrawList _list;
};

}  // namespace Platform
