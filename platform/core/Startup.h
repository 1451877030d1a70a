#pragma once
// Start-up registrations: static operations that run once at three fixed moments, in this order:
// before any scene loads, once the program's code is loaded, and after the first scene has loaded.
// Within a moment, lower `order` runs first, then registration order.
#include <functional>
#include <string>

namespace Platform {

enum class StartupMoment { BeforeAnyScene = 0, AfterCodeLoaded = 1, AfterFirstScene = 2 };

class Startup {
public:
    static void Register(StartupMoment moment, std::string name, std::function<void()> run, int order = 0);
    // Runs the registrations of that moment that have not run yet.
    static void Run(StartupMoment moment);
    static bool HasRun(StartupMoment moment);
    // Forgets every registration and what has run (tests and a fresh start of the game).
    static void Reset();
};

}  // namespace Platform
