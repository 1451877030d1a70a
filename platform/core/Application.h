#pragma once
// Process-wide application settings the game may change: the frame rate the loop paces to, and
// a request to quit.
namespace Platform {

class Application {
public:
    // Frames per second the window loop paces to; 0 or less means as fast as vsync allows.
    static int TargetFrameRate();
    static void SetTargetFrameRate(int fps);

    static void Quit();
    static bool QuitRequested();
    static void ResetQuit();
};

}  // namespace Platform
