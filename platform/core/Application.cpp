/*
 * Holds the target frame rate and the quit request in atomics, so threads can share them without a
 * lock; Quit just raises a flag, which stays up until ResetQuit.
 */
#include "platform/core/Application.h"

#include <atomic>

namespace Platform {
namespace {
std::atomic<int> g_targetFrameRate{60};
std::atomic<bool> g_quit{false};
}  // namespace

int Application::TargetFrameRate() { return g_targetFrameRate.load(); }
void Application::SetTargetFrameRate(int fps) { g_targetFrameRate.store(fps); }
void Application::Quit() { g_quit.store(true); }
bool Application::QuitRequested() { return g_quit.load(); }
void Application::ResetQuit() { g_quit.store(false); }

}  // namespace Platform
