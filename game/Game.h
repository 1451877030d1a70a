#pragma once
// How the game binary wires the engine, the template and the gameplay together.
#include <optional>

#include "platform/app/App.h"

namespace Punchrun {

// Finds the content folder (--content-dir, else beside the binary) and makes it the content root;
// an exit code, after a message naming every place looked at, when there is none.
std::optional<int> ChooseContentFolder(const Platform::AppOptions& options);
// --validate-content and --export-analytics: run, print, and give the exit code; nothing when
// neither flag was given.
std::optional<int> RunToolFlags(const Platform::AppOptions& options);
// Flags this build cannot serve yet end the program with a clear message instead of being ignored.
std::optional<int> RefuseUnservedFlags(const Platform::AppOptions& options);
// Sets up the engine systems and opens the first scene.
bool StartGame(Platform::AppContext& app);
// An exit code once the run has done what the flags asked (e.g. --levels N won) or cannot go on.
std::optional<int> GameDone(Platform::AppContext& app);
// Whether the first scene is open, so that the window has something to show (AppHooks::showing).
bool FirstSceneShowing(Platform::AppContext& app);

// Waits for the start-up content check if it is still running, sends what analytics queued within
// its exit deadline and lets go of what the run holds (its win counter's subscription, the
// built-in player), so that a test can tear the game's state down after it. Returns the run's
// exit code: `code`, or 1 when the content check found a problem.
int StopGame(int code = 0);

class Autoplayer;
// The built-in player of the running game (--autoplay), for tools and tests; null without it.
const Autoplayer* RunningAutoplayer();

class LiveReload;
// The live reload of the running game (--watch); null without it.
const LiveReload* RunningLiveReload();

}  // namespace Punchrun
