#pragma once
// A small software rasteriser for the level report's maps: filled shapes, lines and text with
// coverage-based edges into an RGBA image that WritePng saves. No GL is needed, so maps are drawn
// the same with --no-render, on a build machine and in tests.
#include <cstdint>
#include <glm/vec2.hpp>
#include <glm/vec4.hpp>
#include <string>

#include "platform/render/GraphicsContext.h"

namespace Platform {
class Font;
}

namespace Punchrun {

class MapCanvas {
public:
    MapCanvas(int width, int height, glm::vec4 background);

    // Colours are straight RGBA in 0..1; alpha blends over what is there.
    void FillRect(glm::vec2 min, glm::vec2 max, glm::vec4 color);
    void FillCircle(glm::vec2 centre, float radius, glm::vec4 color);
    void Ring(glm::vec2 centre, float radius, float width, glm::vec4 color);
    // A ring `width` pixels wide whose radius is `radii.x` across and `radii.y` up and down.
    void EllipseRing(glm::vec2 centre, glm::vec2 radii, float width, glm::vec4 color);
    void Line(glm::vec2 a, glm::vec2 b, float width, glm::vec4 color);
    // Text with its baseline's left end at `at`, `size` pixels high; returns the width drawn.
    float Text(const Platform::Font& font, glm::vec2 at, float size, const std::string& text, glm::vec4 color);
    // Another canvas's pixels copied in with its top-left corner at `at`.
    void Paste(const MapCanvas& other, glm::ivec2 at);

    int Width() const { return _image.width; }
    int Height() const { return _image.height; }
    const Platform::PixelImage& Image() const { return _image; }

private:
    void Blend(int x, int y, glm::vec4 color, float coverage);
    Platform::PixelImage _image;
};

}  // namespace Punchrun
