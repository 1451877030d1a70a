#pragma once
// Who drives the frames: the host's side of the application loop.
//
// The desktop owns its loop: Run calls the frame until it says stop, sleeps to pace the frame
// rate, waits for events while paused, and returns the exit code (MainLoopDesktop.cpp). The
// browser owns the loop itself: Run draws the first frame at once (so the page is never blank),
// hands the rest to the page's animation frames and never returns; between two frames it runs
// one queued background job; no frame may block or sleep (MainLoopWeb.cpp).
#include <SDL.h>

#include <chrono>
#include <functional>
#include <string>

#include "platform/render/GraphicsContext.h"

namespace Platform::MainLoop {

// `frame` returns false after the last frame; `finish` then closes the run and gives its exit code.
int Run(std::function<bool()> frame, std::function<int()> finish);

// While paused: the next event, waiting a little for it where the host can wait.
bool WaitForEvent(SDL_Event& event);

// While the pause screen stands: waits a while for the next event where the host can wait (the
// desktop, up to a quarter of a second; the browser's next animation frame comes anyway).
void IdleUntilEvent();

// Keeps the frame rate: on the desktop sleeps until `until`; the browser paces itself.
void PaceUntil(std::chrono::steady_clock::time_point until);

// A frame of `scene` has been presented (the browser tells its page, for its tests and figures).
void FrameShown(const std::string& scene);

// Whether there is anything to open a window on (the browser always has its canvas).
bool HasDisplay();

// What the host needs of the window before it opens (the browser: OpenGL ES, the canvas's size).
void AdjustGraphics(GraphicsOptions& options);

}  // namespace Platform::MainLoop
