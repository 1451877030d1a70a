#pragma once
// The application loop shared by the window, the headless runner and the null-device runner.
// It knows nothing of the game: the game hands in what to do at start and when it is done.
//
// Each frame: SDL events go to the InputSystem, the world ticks (World::Tick runs the whole
// frame, rendering included), the frame is captured if asked, the back buffer is presented, and
// the loop paces itself to Application::TargetFrameRate() unless a fixed dt was asked for. The
// loop pauses while the window is minimised or the app is in the background, and resumes
// without a jump in time; the window's own conventions (Escape's pause screen, focus, fullscreen)
// are DesktopWindow's: while its pause screen is up the world does not tick and its last state is
// drawn again under the screen. With --frame-stats it writes each frame's cost to a file as it goes.
#include <functional>
#include <optional>

#include "platform/app/CommandLine.h"
#include "platform/core/World.h"
#include "platform/input/InputSystem.h"

namespace Platform {

class DesktopWindow;
class GraphicsContext;

struct AppContext {
    World& world;
    InputSystem& input;
    const AppOptions& options;
    GraphicsContext* graphics;  // nullptr with --no-render
    DesktopWindow* window;      // the window's conventions (pause, fullscreen); nullptr with --no-render
};

struct AppHooks {
    // Sets up engine systems and the game before the first frame; false stops with exit code 1.
    std::function<bool(AppContext&)> start;
    // Asked after every frame, and after each redraw while the pause screen is up (the game does
    // not tick then); an exit code ends the loop with it.
    std::function<std::optional<int>(AppContext&)> done;
    // Asked before each frame until it first says yes: whether that frame has something to show.
    // Frames before it are drawn but neither presented nor paced, so the first picture in the
    // window is the game's first scene rather than an empty one (at most MaxUnshownFrames of
    // them, so a game that never says yes still shows). Unset: every frame is shown.
    std::function<bool(AppContext&)> showing;
    // After the last frame, once the world is gone: the game lets go of what it holds and may
    // change the exit code it is given (returned).
    std::function<int(int)> stop;
    // The process ends with this run (the game's main, not a test running the app in-process):
    // once the player's data is written and closed, builds that may (ProcessEnd.h) end the
    // process at once instead of tearing down the driver, the sound device and the window.
    bool lastRun = false;
};

inline constexpr int MaxUnshownFrames = 30;

// Runs until the window closes, Application::Quit(), --frames, a screenshot, or hooks.done;
// returns the process exit code.
int RunApp(const AppOptions& options, const AppHooks& hooks);

}  // namespace Platform
