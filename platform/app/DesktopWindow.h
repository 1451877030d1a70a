#pragma once
// What players expect of a game's window on a desktop, on top of the plain window the graphics
// context opens:
//   - Escape pauses: the game freezes under a small pause screen (Resume, Quit); Escape again or
//     Resume goes on, Quit ends the run.
//   - Losing the focus pauses the same way; a click resumes (anywhere but on Quit).
//   - F11 and Alt+Enter switch between the window and desktop fullscreen.
//   - A window wider than the game's portrait shape (fullscreen on a landscape monitor, or a
//     window dragged wide) shows the game in a centred portrait band with black bars at the sides;
//     pointer positions are taken relative to that band.
//   - The window's size, position and fullscreen state are kept in the key-value store (Prefs)
//     and given back at the next start; the window carries the game's icon and title.
//
// The window loop hands every SDL event to HandleEvent first; an event it takes is not the game's.
#include <SDL.h>

#include <memory>
#include <optional>
#include <string>

#include "platform/app/PauseOverlay.h"

namespace Platform {

class GraphicsContext;
class InputSystem;
class World;

class DesktopWindow {
public:
    // The game's shape: portrait 9:16. A wider drawable gets bars at the sides.
    static constexpr int ShapeWidth = 9, ShapeHeight = 16;

    // The game's band in a drawable of that size: {x, y, width, height} in pixels.
    struct Band {
        int x = 0, y = 0, width = 0, height = 0;
    };
    static Band BandIn(int drawableWidth, int drawableHeight);

    // The window's geometry as last kept (Prefs keys "WindowX", "WindowY", "WindowWidth",
    // "WindowHeight", "WindowFullscreen"); nothing when none was kept or it is not a usable size.
    struct Geometry {
        int x = 0, y = 0, width = 0, height = 0;
        bool fullscreen = false;
    };
    static std::optional<Geometry> Remembered();

    // Takes over the window of `graphics`: the icon (a PNG; none when empty or unreadable, with a
    // warning), the remembered position and fullscreen state when `restore`, the band's layout.
    // The pause screen goes to the world's render system.
    DesktopWindow(GraphicsContext& graphics, World& world, InputSystem& input, bool restore,
                  const std::string& iconPng);
    ~DesktopWindow();
    DesktopWindow(const DesktopWindow&) = delete;
    DesktopWindow& operator=(const DesktopWindow&) = delete;

    // True when the event was the window's own (a key it serves, a click on the pause screen, a
    // focus change): the game must not see it. Pointer events it leaves to the game are moved
    // into the band's coordinates.
    bool HandleEvent(SDL_Event& event);

    enum class PauseReason { Key, FocusLost };
    void Pause(PauseReason reason);
    void Resume();
    bool Paused() const { return _paused; }
    bool QuitChosen() const { return _quit; }

    void SetFullscreen(bool on);
    bool Fullscreen() const { return _fullscreen; }

    // Lays the game's band out again in the window as it is now (after a resize).
    void LayOut();
    // Keeps the window's geometry in Prefs (the last windowed size and position, and whether it
    // is fullscreen).
    void Remember();

    const Band& CurrentBand() const { return _band; }
    PauseOverlay& Overlay() { return *_overlay; }

private:
    void NoteWindowedGeometry();
    // Pointer coordinates in window units moved into the band's.
    void IntoBand(SDL_Event& event) const;
    // The band in window units (mouse coordinates).
    glm::vec4 BandInWindowUnits() const;
    bool OnPauseScreen(const SDL_Event& event);

    GraphicsContext& _graphics;
    World& _world;
    InputSystem& _input;
    std::unique_ptr<PauseOverlay> _overlay;
    Band _band;
    bool _paused = false, _quit = false, _fullscreen = false;
    PauseReason _reason = PauseReason::Key;
    bool _pointerHeld = false;  // the game's left button, as the game last saw it
    glm::ivec2 _lastPointer{0};
    Geometry _windowed;  // the last windowed geometry, what Remember keeps
    std::optional<glm::ivec2>
        _placeAgain;  // the remembered position, until the first move shows where it landed
};

}  // namespace Platform
