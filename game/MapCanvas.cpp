/*
 * Draws each shape by visiting the pixels of a box around it, working out how much of each pixel
 * is covered and handing that to Blend. Blend clips to the image and mixes the colour in, so the
 * shape methods may run past the edges. Paste goes round it and copies bytes, with its own
 * clipping. Rows run downwards, and curves, lines and glyphs are sampled at pixel centres, half a
 * unit in from the corner.
 */
#include "game/MapCanvas.h"

#include <algorithm>
#include <cmath>
#include <glm/geometric.hpp>

#include "platform/ui/Font.h"

namespace Punchrun {

// The channels must lie in 0..1, since they are cast to a byte without clamping: 0.5 becomes
// lround(127.5) = 128.
MapCanvas::MapCanvas(int width, int height, glm::vec4 background) {
    _image.width = width;
    _image.height = height;
    _image.rgba.resize(static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
    for (size_t i = 0; i < _image.rgba.size(); i += 4)
        for (int c = 0; c < 4; ++c) _image.rgba[i + static_cast<size_t>(c)] = static_cast<uint8_t>(std::lround(background[c] * 255.0f));
}

// Alpha and coverage multiply into one weight: white at alpha 0.5 covering half a black pixel
// gives 0.25 * 255 = 63.75, stored as 64.
void MapCanvas::Blend(int x, int y, glm::vec4 color, float coverage) {
    if (x < 0 || y < 0 || x >= _image.width || y >= _image.height || coverage <= 0.0f) return;
    const float a = std::clamp(color.w * coverage, 0.0f, 1.0f);
    uint8_t* p = &_image.rgba[(static_cast<size_t>(y) * static_cast<size_t>(_image.width) + static_cast<size_t>(x)) * 4];
    for (int c = 0; c < 3; ++c)
        p[c] = static_cast<uint8_t>(std::lround(p[c] * (1.0f - a) + color[c] * 255.0f * a));
    // The pixel ends opaque whatever the colour's alpha, so a transparent background turns solid
    // where something is drawn.
    p[3] = 255;
}

void MapCanvas::FillRect(glm::vec2 min, glm::vec2 max, glm::vec4 color) {
    for (int y = static_cast<int>(std::floor(min.y)); y < static_cast<int>(std::ceil(max.y)); ++y)
        for (int x = static_cast<int>(std::floor(min.x)); x < static_cast<int>(std::ceil(max.x)); ++x) {
            // Partly covered edge pixels blend by how much of them the rectangle covers.
            const float cx = std::clamp(std::min(max.x, x + 1.0f) - std::max(min.x, static_cast<float>(x)), 0.0f, 1.0f);
            // A rectangle from 1.25 to 3.5 covers pixel 1 by 0.75, pixel 2 wholly and pixel 3 by
            // 0.5; the two axes multiply.
            const float cy = std::clamp(std::min(max.y, y + 1.0f) - std::max(min.y, static_cast<float>(y)), 0.0f, 1.0f);
            Blend(x, y, color, cx * cy);
        }
}

void MapCanvas::FillCircle(glm::vec2 centre, float radius, glm::vec4 color) {
    // A ring centred on half the radius and as wide as the radius reaches from 0 out to it: radius
    // 10 gives inner 0 and outer 10.
    Ring(centre, radius * 0.5f, radius, color);
}

void MapCanvas::Ring(glm::vec2 centre, float radius, float width, glm::vec4 color) {
    const float outer = radius + width * 0.5f, inner = radius - width * 0.5f;
    for (int y = static_cast<int>(centre.y - outer - 1); y <= static_cast<int>(centre.y + outer + 1); ++y)
        for (int x = static_cast<int>(centre.x - outer - 1); x <= static_cast<int>(centre.x + outer + 1); ++x) {
            const float d = glm::length(glm::vec2(x + 0.5f, y + 0.5f) - centre);
            // Each edge fades over one pixel: with outer at 10, a centre 9.5 away counts fully, 10
            // by half and 10.5 not at all.
            Blend(x, y, color, std::clamp(outer - d + 0.5f, 0.0f, 1.0f) * std::clamp(d - inner + 0.5f, 0.0f, 1.0f));
        }
}

void MapCanvas::EllipseRing(glm::vec2 centre, glm::vec2 radii, float width, glm::vec4 color) {
    // Keeps the division by radii below from meeting zero.
    radii = glm::max(radii, glm::vec2(1.0f));
    const glm::vec2 outer = radii + glm::vec2(width);
    for (int y = static_cast<int>(centre.y - outer.y - 1); y <= static_cast<int>(centre.y + outer.y + 1); ++y)
        for (int x = static_cast<int>(centre.x - outer.x - 1); x <= static_cast<int>(centre.x + outer.x + 1); ++x) {
            const glm::vec2 q = (glm::vec2(x + 0.5f, y + 0.5f) - centre) / radii;
            const float e = glm::length(q);
            // Distance from the outline in pixels, near enough for a thin ring: the radius that
            // way times how far off the unit circle the point is.
            const float r = e > 0.0f ? glm::length(q / e * radii) : radii.x;
            // With radii 20 by 10, a point 22 to the right has e = 1.1 and r = 20, so d = 2, and a
            // ring 4 wide covers it by half.
            const float d = std::abs(e - 1.0f) * r;
            Blend(x, y, color, std::clamp(width * 0.5f - d + 0.5f, 0.0f, 1.0f));
        }
}

void MapCanvas::Line(glm::vec2 a, glm::vec2 b, float width, glm::vec4 color) {
    const float half = width * 0.5f;
    const glm::vec2 lo = glm::min(a, b) - glm::vec2(half + 1.0f), hi = glm::max(a, b) + glm::vec2(half + 1.0f);
    const glm::vec2 ab = b - a;
    const float len2 = glm::dot(ab, ab);
    for (int y = static_cast<int>(lo.y); y <= static_cast<int>(hi.y); ++y)
        for (int x = static_cast<int>(lo.x); x <= static_cast<int>(hi.x); ++x) {
            const glm::vec2 p(x + 0.5f, y + 0.5f);
            // The nearest point of the segment, as a fraction from a to b. Clamping it gives round
            // ends, and a segment of no length becomes a dot instead of dividing by zero.
            const float s = len2 > 0.0f ? std::clamp(glm::dot(p - a, ab) / len2, 0.0f, 1.0f) : 0.0f;
            const float d = glm::length(p - (a + ab * s));
            Blend(x, y, color, std::clamp(half - d + 0.5f, 0.0f, 1.0f));
        }
}

float MapCanvas::Text(const Platform::Font& font, glm::vec2 at, float size, const std::string& text, glm::vec4 color) {
    const float scale = size / static_cast<float>(Platform::Font::BakeSize);
    const auto& atlas = font.Atlas();
    const auto& pixels = atlas.Pixels();  // one channel, bottom row first
    const int w = atlas.Width(), h = atlas.Height();
    float pen = at.x;
    // One glyph is drawn per byte; unsigned keeps bytes above 127 from turning negative.
    for (unsigned char c : text) {
        const Platform::Font::Glyph& g = font.GetGlyph(c);
        const int x0 = static_cast<int>(std::floor(pen + g.x0 * scale)), x1 = static_cast<int>(std::ceil(pen + g.x1 * scale));
        // The glyph's y runs up and the image's down, so its top y1 gives the first row: baseline
        // 50, y1 12 and scale 0.5 start at row 44.
        const int y0 = static_cast<int>(std::floor(at.y - g.y1 * scale)), y1 = static_cast<int>(std::ceil(at.y - g.y0 * scale));
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) {
                // The pixel's centre in the glyph's own units (y up), then in the atlas.
                const float gx = (x + 0.5f - pen) / scale, gy = (at.y - (y + 0.5f)) / scale;
                // Rounding outwards can leave pixels to visit for a glyph without area, which
                // would divide by zero below. Its advance still moves the pen.
                if (g.x1 <= g.x0 || g.y1 <= g.y0) continue;
                const float u = g.u0 + (gx - g.x0) / (g.x1 - g.x0) * (g.u1 - g.u0);
                const float v = g.v0 + (gy - g.y0) / (g.y1 - g.y0) * (g.v1 - g.v0);
                // Takes the single texel under the point, unfiltered; the clamp keeps the index
                // inside the atlas.
                const int ax = std::clamp(static_cast<int>(u * static_cast<float>(w)), 0, w - 1);
                const int ay = std::clamp(static_cast<int>(v * static_cast<float>(h)), 0, h - 1);
                Blend(x, y, color, pixels[static_cast<size_t>(ay) * static_cast<size_t>(w) + static_cast<size_t>(ax)] / 255.0f);
            }
        pen += g.advance * scale;
    }
    // The sum of the scaled advances, not the inked width, so further text can start at at.x plus
    // this.
    return pen - at.x;
}

void MapCanvas::Paste(const MapCanvas& other, glm::ivec2 at) {
    for (int y = 0; y < other.Height(); ++y)
        for (int x = 0; x < other.Width(); ++x) {
            const int tx = at.x + x, ty = at.y + y;
            // Needed here because the write below does not pass through Blend. The copy replaces
            // alpha too, so transparent pixels overwrite what was there.
            if (tx < 0 || ty < 0 || tx >= Width() || ty >= Height()) continue;
            const uint8_t* from = other.Image().Pixel(x, y);
            uint8_t* to = &_image.rgba[(static_cast<size_t>(ty) * static_cast<size_t>(Width()) + static_cast<size_t>(tx)) * 4];
            std::copy(from, from + 4, to);
        }
}

}  // namespace Punchrun
