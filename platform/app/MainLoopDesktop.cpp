/*
 * Runs the frames in a plain loop on the calling thread, leaving idle time to SDL's timed waits
 * and pacing to a sleep.
 */
#include <cstdlib>
#include <thread>

#include "platform/app/MainLoop.h"

namespace Platform {

int MainLoop::Run(std::function<bool()> frame, std::function<int()> finish) {
    while (frame()) {
    }
    return finish();
}

bool MainLoop::WaitForEvent(SDL_Event& event) { return SDL_WaitEventTimeout(&event, 100) != 0; }

// With a null event SDL leaves what arrived in the queue, so the next poll still receives it.
void MainLoop::IdleUntilEvent() { SDL_WaitEventTimeout(nullptr, 250); }

void MainLoop::PaceUntil(std::chrono::steady_clock::time_point until) {
    if (std::chrono::steady_clock::now() < until) std::this_thread::sleep_until(until);
}

void MainLoop::FrameShown(const std::string&) {}

bool MainLoop::HasDisplay() {
    const char* driver = std::getenv("SDL_VIDEODRIVER");
    if (driver && *driver) return true;  // the user chose a driver; let SDL say if it fails
    // With no driver chosen, either an X11 or a Wayland display is enough.
    return std::getenv("DISPLAY") || std::getenv("WAYLAND_DISPLAY");
}

void MainLoop::AdjustGraphics(GraphicsOptions&) {}

}  // namespace Platform
