#pragma once
// How the game's process ends after its last run. Once everything that holds the player's data
// is written and closed (the save is written as it changes; the key-value store and the
// analytics queue are closed by the app), what is left to tear down is the system's to reclaim:
// the GL context with the driver's threads, the sound device and its thread, the libraries.
// Tearing those down took some 50 ms (the driver finishing its frames, the sound thread its
// period), so a build that may skip it ends the process there at once.
//
// Sanitizer builds tear everything down instead, so that the leak check sees a clean exit, and
// so does the browser, where the page outlives the game (ProcessEndDesktop.cpp / ProcessEndWeb.cpp).
namespace Platform::ProcessEnd {

// Whether this build ends the process without the teardown; the environment variable
// PUNCHRUN_EXIT=quick or PUNCHRUN_EXIT=full chooses for one run (tests check both ends).
bool SkipsTeardown();
// Flushes the standard streams and ends the process with `code`: no destructors, no atexit
// handlers, every thread stopped by the system.
[[noreturn]] void Now(int code);

}  // namespace Platform::ProcessEnd
