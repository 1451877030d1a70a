/*
 * Runs the game's window on a desktop: its icon, remembered place, fullscreen switch, pause screen
 * and the portrait band the game is drawn in. LayOut derives the band from the drawable and passes
 * it to Screen and the input system, so it has to run whenever the drawable changes. Events go
 * through HandleEvent, which serves keys and window changes first, then moves pointer events into
 * the band and gives them to the pause screen or leaves them to the game. The last windowed
 * geometry is noted along the way, so that Remember can store it even from fullscreen.
 */
#include "platform/app/DesktopWindow.h"

#include <algorithm>
#include <cmath>

#include <stb_image.h>

#include "platform/audio/Audio.h"
#include "platform/core/Application.h"
#include "platform/core/Log.h"
#include "platform/core/Screen.h"
#include "platform/input/InputSystem.h"
#include "platform/io/Files.h"
#include "platform/io/KeyValueStore.h"
#include "platform/render/GraphicsContext.h"
#include "platform/render/RenderSystem.h"

namespace Platform {
namespace {

// These strings are the names in the store: with a changed one, the value kept under the old name
// is no longer found.
constexpr const char* kX = "WindowX";
constexpr const char* kY = "WindowY";
constexpr const char* kWidth = "WindowWidth";
constexpr const char* kHeight = "WindowHeight";
constexpr const char* kFullscreen = "WindowFullscreen";
// The same limits as --width and --height take on the command line, here applied to sizes read
// back from the store.
constexpr int kMinSize = 64, kMaxSize = 8192;

void SetIcon(SDL_Window* window, const std::string& png) {
    if (png.empty()) return;
    std::string bytes, error;
    if (!Files::ReadText(png, bytes, &error)) {
        Log::Warning("Window: no icon: " + error);
        return;
    }
    int w = 0, h = 0, channels = 0;
    // The final 4 asks for four channels whatever the image holds, which is what the 32 bits per
    // pixel and the row length of w * 4 below count on.
    stbi_uc* pixels = stbi_load_from_memory(reinterpret_cast<const stbi_uc*>(bytes.data()),
                                            static_cast<int>(bytes.size()), &w, &h, &channels, 4);
    if (!pixels) {
        Log::Warning("Window: no icon: " + png + " is not a PNG image (" + stbi_failure_reason() + ")");
        return;
    }
    if (SDL_Surface* surface =
            SDL_CreateRGBSurfaceWithFormatFrom(pixels, w, h, 32, w * 4, SDL_PIXELFORMAT_RGBA32)) {
        // The surface borrows the pixels instead of copying them, so they can be freed only after
        // it. SDL keeps its own copy of the icon, so both can go once it is set.
        SDL_SetWindowIcon(window, surface);
        SDL_FreeSurface(surface);
    }
    stbi_image_free(pixels);
}

// Whether a window at that place would show at least a corner on some display.
bool OnSomeDisplay(int x, int y, int w, int h) {
    const SDL_Rect window{x, y, w, h};
    for (int i = 0; i < SDL_GetNumVideoDisplays(); ++i) {
        SDL_Rect bounds, overlap;
        // Displays are tried one by one and their overlaps aren't added up. A 540 wide window at x
        // = 1900 on a lone 1920 wide display shows 20 columns, fewer than 64, and counts as lost.
        if (SDL_GetDisplayBounds(i, &bounds) == 0 && SDL_IntersectRect(&window, &bounds, &overlap) &&
            overlap.w >= 64 && overlap.h >= 64)
            return true;
    }
    return false;
}

}  // namespace

// A drawable of 1920x1080 gives 1920 * 16 = 30720 against 1080 * 9 = 9720, so it is too wide: the
// band becomes 608 wide (607.5 rounded) at x = 656. One of 540x960 compares equal and is filled
// whole, as is anything narrower. The floor of 1 keeps a zero-sized drawable from giving an empty
// band.
DesktopWindow::Band DesktopWindow::BandIn(int drawableWidth, int drawableHeight) {
    Band b{0, 0, std::max(drawableWidth, 1), std::max(drawableHeight, 1)};
    // Wider than 9:16: as tall as the drawable, as wide as the shape allows, centred.
    if (static_cast<long long>(b.width) * ShapeHeight > static_cast<long long>(b.height) * ShapeWidth) {
        b.width = static_cast<int>(std::lround(static_cast<double>(b.height) * ShapeWidth / ShapeHeight));
        b.x = (drawableWidth - b.width) / 2;
    }
    return b;
}

std::optional<DesktopWindow::Geometry> DesktopWindow::Remembered() {
    // A first start has kept nothing; asking the store would create it on the way to the window.
    if (!Prefs::Stored()) return std::nullopt;
    if (!Prefs::HasKey(kWidth) || !Prefs::HasKey(kHeight)) return std::nullopt;
    Geometry g;
    g.width = Prefs::GetInt(kWidth);
    g.height = Prefs::GetInt(kHeight);
    // The centred value doubles as "no position kept"; the constructor tests x for it before
    // placing the window.
    g.x = Prefs::GetInt(kX, SDL_WINDOWPOS_CENTERED);
    g.y = Prefs::GetInt(kY, SDL_WINDOWPOS_CENTERED);
    g.fullscreen = Prefs::GetInt(kFullscreen) != 0;
    if (g.width < kMinSize || g.height < kMinSize || g.width > kMaxSize || g.height > kMaxSize)
        return std::nullopt;
    return g;
}

DesktopWindow::DesktopWindow(GraphicsContext& graphics, World& world, InputSystem& input, bool restore,
                             const std::string& iconPng)
    : _graphics(graphics), _world(world), _input(input), _overlay(std::make_unique<PauseOverlay>()) {
    SDL_Window* window = _graphics.Window();
    SetIcon(window, iconPng);
    if (restore)
        if (auto g = Remembered()) {
            // A size kept on a bigger monitor is made to fit this one, keeping its shape.
            SDL_Rect usable;
            // SDL answers a negative display index on failure, hence the floor of 0. One factor
            // for both sides keeps the shape: 1080x1920 on a usable 1920x960 gives k = 0.5 and
            // 540x960. A size that fits isn't set here, so the window stays as it was opened.
            if (SDL_GetDisplayUsableBounds(std::max(SDL_GetWindowDisplayIndex(window), 0), &usable) == 0 &&
                usable.w > 0 && usable.h > 0 && (g->width > usable.w || g->height > usable.h)) {
                const double k = std::min(static_cast<double>(usable.w) / g->width,
                                          static_cast<double>(usable.h) / g->height);
                g->width = std::max(kMinSize, static_cast<int>(g->width * k));
                g->height = std::max(kMinSize, static_cast<int>(g->height * k));
                SDL_SetWindowSize(window, g->width, g->height);
                // The old position belonged to the bigger size; marking x as centred makes the
                // placing below skip it.
                g->x = SDL_WINDOWPOS_CENTERED;
                SDL_SetWindowPosition(window, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED);
            }
            if (g->x != SDL_WINDOWPOS_CENTERED && OnSomeDisplay(g->x, g->y, g->width, g->height)) {
                SDL_SetWindowPosition(window, g->x, g->y);
                _placeAgain = glm::ivec2(g->x, g->y);
            }
            // Comes after the placing, because SetFullscreen first notes the windowed geometry to
            // return to.
            if (g->fullscreen) SetFullscreen(true);
        }
    NoteWindowedGeometry();
    RenderSystem::Install(_world).AddOverlay(*_overlay, PauseOverlay::Order);
    LayOut();
}

DesktopWindow::~DesktopWindow() {
    // The render system holds a reference to an overlay this object owns, so it is taken off
    // before the member is destroyed. The system may already be gone from the world, hence the
    // test.
    if (auto* render = _world.GetSystem<RenderSystem>()) render->RemoveOverlay(*_overlay);
    Screen::SetOrigin(0, 0);
}

void DesktopWindow::NoteWindowedGeometry() {
    // In fullscreen SDL would report the fullscreen size, which would overwrite the window to come
    // back to.
    if (_fullscreen) return;
    SDL_Window* window = _graphics.Window();
    SDL_GetWindowPosition(window, &_windowed.x, &_windowed.y);
    SDL_GetWindowSize(window, &_windowed.width, &_windowed.height);
    // Until the window manager has framed it, the window is where it was asked to be.
    if (_placeAgain) {
        _windowed.x = _placeAgain->x;
        _windowed.y = _placeAgain->y;
    }
}

void DesktopWindow::Remember() {
    NoteWindowedGeometry();
    // At quit: what changed since it was last kept, in one write. Five writes were five commits,
    // each with its syncs whenever its value changed, as all of them do on a first start.
    KeyValueStore::Values changed;
    // HasKey is asked as well because a missing key reads as a default that may equal the new
    // value, such as 0 for fullscreen, and would then never be stored.
    for (auto [key, value] : {std::pair{kX, _windowed.x}, std::pair{kY, _windowed.y},
                              std::pair{kWidth, _windowed.width}, std::pair{kHeight, _windowed.height},
                              std::pair{kFullscreen, _fullscreen ? 1 : 0}})
        if (!Prefs::HasKey(key) || Prefs::GetInt(key) != value) changed.emplace_back(key, value);
    if (!changed.empty()) Prefs::SetInts(changed);
}

void DesktopWindow::SetFullscreen(bool on) {
    if (on == _fullscreen) return;
    if (on) NoteWindowedGeometry();  // what to come back to, and to keep
    if (SDL_SetWindowFullscreen(_graphics.Window(), on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0) {
        Log::Warning(std::string("Window: cannot ") + (on ? "go fullscreen" : "leave fullscreen") + ": " +
                     SDL_GetError());
        return;
    }
    // Set only once SDL has agreed, so after a failure the flag still tells the truth and the next
    // press tries again.
    _fullscreen = on;
    LayOut();
}

void DesktopWindow::LayOut() {
    const glm::ivec2 drawable = _graphics.DrawableSize();
    _band = BandIn(drawable.x, drawable.y);
    Screen::SetSize(_band.width, _band.height);
    Screen::SetOrigin(_band.x, _band.y);
    // Input gets the band's size twice, in window units and in drawable pixels, because mouse
    // events come in the first and the game works in the second.
    const glm::vec4 w = BandInWindowUnits();
    _input.SetWindowSize(static_cast<int>(std::lround(w.z)), static_cast<int>(std::lround(w.w)), _band.width,
                         _band.height);
}

glm::vec4 DesktopWindow::BandInWindowUnits() const {
    const glm::ivec2 drawable = _graphics.DrawableSize(), window = _graphics.WindowSize();
    // On a high-density display the drawable has more pixels than the window has units: 3840
    // pixels over 1920 units gives 0.5, and a band at pixel 1312 starts at unit 656. A zero
    // drawable falls back to 1 to avoid dividing by zero.
    const float kx = drawable.x > 0 ? static_cast<float>(window.x) / drawable.x : 1.0f;
    const float ky = drawable.y > 0 ? static_cast<float>(window.y) / drawable.y : 1.0f;
    return {_band.x * kx, _band.y * ky, _band.width * kx, _band.height * ky};
}

void DesktopWindow::IntoBand(SDL_Event& e) const {
    const glm::vec4 band = BandInWindowUnits();
    if (band.x == 0.0f && band.y == 0.0f) return;
    const glm::ivec2 window = _graphics.WindowSize();
    switch (e.type) {
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
            e.button.x -= static_cast<int>(band.x);
            e.button.y -= static_cast<int>(band.y);
            break;
        case SDL_MOUSEMOTION:
            e.motion.x -= static_cast<int>(band.x);
            e.motion.y -= static_cast<int>(band.y);
            break;
        case SDL_FINGERDOWN:
        case SDL_FINGERUP:
        case SDL_FINGERMOTION:
            // SDL gives fingers as fractions of the window, so they go to units, are shifted, and
            // become fractions of the band: 0.5 of 1920 with a band at 656, 608 wide, is (960 -
            // 656) / 608 = 0.5. A touch on the left bar comes out negative; nothing is clamped.
            e.tfinger.x = (e.tfinger.x * window.x - band.x) / std::max(band.z, 1.0f);
            e.tfinger.y = (e.tfinger.y * window.y - band.y) / std::max(band.w, 1.0f);
            break;
        default:
            break;
    }
}

void DesktopWindow::Pause(PauseReason reason) {
    // The first reason stands: losing the focus after Escape doesn't turn the screen into one that
    // any click resumes.
    if (_paused) return;
    _paused = true;
    _reason = reason;
    _overlay->SetHint(reason == PauseReason::Key ? "Esc to resume" : "Click to resume");
    _overlay->SetVisible(true);
    _overlay->SetHover(PauseOverlay::Button::None);
    Audio::SetPaused(true);
    // A finger held when the game froze is lifted for it now: the release would otherwise come
    // while paused, go to the pause screen, and leave the game holding for ever.
    if (_pointerHeld) {
        SDL_Event up{};
        up.type = SDL_MOUSEBUTTONUP;
        up.button.button = SDL_BUTTON_LEFT;
        up.button.x = _lastPointer.x;
        up.button.y = _lastPointer.y;
        // Goes straight to the input system, as HandleEvent would shift it again: _lastPointer is
        // already in the band's coordinates.
        _input.HandleEvent(up);
        _pointerHeld = false;
    }
}

void DesktopWindow::Resume() {
    if (!_paused) return;
    _paused = false;
    _overlay->SetVisible(false);
    Audio::SetPaused(false);
}

bool DesktopWindow::OnPauseScreen(const SDL_Event& e) {
    const glm::ivec2 screen(Screen::Width(), Screen::Height());
    const glm::vec4 band = BandInWindowUnits();
    // Window units inside the band to screen pixels, y up.
    auto at = [&](int x, int y) {
        // With a band of 540x960 units and a screen of 1080x1920, the point (270, 240) becomes
        // (540, 1440).
        return glm::vec2(x * screen.x / std::max(band.z, 1.0f),
                         (band.w - y) * screen.y / std::max(band.w, 1.0f));
    };
    switch (e.type) {
        case SDL_MOUSEMOTION:
            _overlay->SetHover(_overlay->HitTest(at(e.motion.x, e.motion.y), screen));
            return true;
        case SDL_MOUSEBUTTONDOWN:
            // The press is swallowed and the release decides, so the game sees neither half of the
            // click that resumes it.
            return true;
        case SDL_MOUSEBUTTONUP: {
            if (e.button.button != SDL_BUTTON_LEFT) return true;
            const auto hit = _overlay->HitTest(at(e.button.x, e.button.y), screen);
            if (hit == PauseOverlay::Button::Quit) {
                _quit = true;
                Application::Quit();
            } else if (hit == PauseOverlay::Button::Resume || _reason == PauseReason::FocusLost) {
                Resume();
            }
            return true;
        }
        case SDL_FINGERDOWN:
        case SDL_FINGERUP:
        case SDL_FINGERMOTION:
        case SDL_MOUSEWHEEL:
            return true;
        default:
            return false;
    }
}

bool DesktopWindow::HandleEvent(SDL_Event& e) {
    if (e.type == SDL_KEYDOWN) {
        const SDL_Keycode key = e.key.keysym.sym;
        const bool alt = (e.key.keysym.mod & KMOD_ALT) != 0;
        if (key == SDLK_F11 || ((key == SDLK_RETURN || key == SDLK_KP_ENTER) && alt)) {
            if (!e.key.repeat) SetFullscreen(!_fullscreen);
            return true;
        }
        if (key == SDLK_ESCAPE) {
            // Repeats are taken but not acted on; a held key would otherwise flip between paused
            // and running.
            if (!e.key.repeat) _paused ? Resume() : Pause(PauseReason::Key);
            return true;
        }
        return _paused;  // keys while paused are the pause screen's
    }
    if (e.type == SDL_KEYUP) return _paused;
    if (e.type == SDL_WINDOWEVENT) {
        switch (e.window.event) {
            case SDL_WINDOWEVENT_FOCUS_LOST:
                Pause(PauseReason::FocusLost);
                return true;
            case SDL_WINDOWEVENT_SIZE_CHANGED:
                LayOut();
                NoteWindowedGeometry();
                return true;
            case SDL_WINDOWEVENT_MOVED:
                // A window manager that frames the window after it was placed moves it by the
                // frame's size: put it back once, now that SDL knows the frame.
                if (_placeAgain && !_fullscreen) {
                    int x = 0, y = 0;
                    SDL_GetWindowPosition(_graphics.Window(), &x, &y);
                    if (glm::ivec2(x, y) != *_placeAgain)
                        SDL_SetWindowPosition(_graphics.Window(), _placeAgain->x, _placeAgain->y);
                    // Dropped after one try: a window manager that insists on its own place, or a
                    // player dragging the window, would otherwise be fought at each move.
                    _placeAgain.reset();
                }
                NoteWindowedGeometry();
                return true;
            default:
                return false;
        }
    }
    // Has to come before the pause check, since OnPauseScreen and _lastPointer both expect
    // positions inside the band.
    IntoBand(e);
    if (_paused) return OnPauseScreen(e);
    if (e.type == SDL_MOUSEBUTTONDOWN && e.button.button == SDL_BUTTON_LEFT) _pointerHeld = true;
    if (e.type == SDL_MOUSEBUTTONUP && e.button.button == SDL_BUTTON_LEFT) _pointerHeld = false;
    if (e.type == SDL_MOUSEBUTTONDOWN || e.type == SDL_MOUSEBUTTONUP) _lastPointer = {e.button.x, e.button.y};
    if (e.type == SDL_MOUSEMOTION) _lastPointer = {e.motion.x, e.motion.y};
    return false;
}

}  // namespace Platform
