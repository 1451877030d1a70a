#pragma once
// The size of the drawable surface in pixels (origin bottom-left, y up). The app sets it when
// the window opens or resizes; headless runs keep the size they were given. A window wider than
// the game's portrait shape shows the game in a centred band with bars at the sides: the origin
// is that band's bottom-left pixel in the window's drawable (0, 0 without bars).
namespace Platform {

class Screen {
public:
    static int Width();
    static int Height();
    static void SetSize(int width, int height);
    static int OriginX();
    static int OriginY();
    static void SetOrigin(int x, int y);
};

}  // namespace Platform
