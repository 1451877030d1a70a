#pragma once
// The size of the drawable surface in pixels (origin bottom-left, y up). The app sets it when
// the window opens or resizes; headless runs keep the size they were given.
namespace Platform {

class Screen {
public:
    static int Width();
    static int Height();
    static void SetSize(int width, int height);
};

}  // namespace Platform
