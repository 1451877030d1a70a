/*
 * Paints one level's layout onto a canvas of fixed size and hands the canvas back. A header with
 * the numbers and legend comes first; then the track's bounds give each axis its own pixel scale,
 * and every later position goes through that one world-to-pixel mapping. Later shapes cover
 * earlier ones, so the painting order matters: scenery, road, reach stripe, fist path, cross
 * lines, then the other objects.
 */
#include "game/LevelMap.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <glm/geometric.hpp>

namespace Punchrun {
namespace {

constexpr int Width = 440;
constexpr int Height = 1560;
constexpr int Header = 210;
constexpr float Margin = 16.0f;
// World units shown to either side of the track.
constexpr float SideView = 9.0f;
constexpr float RoadHalfWidth = 2.2f;

const glm::vec4 Ground{0.20f, 0.42f, 0.24f, 1.0f};
const glm::vec4 HeaderColor{0.10f, 0.12f, 0.14f, 1.0f};
const glm::vec4 Road{0.93f, 0.88f, 0.70f, 1.0f};
const glm::vec4 FistPath{0.25f, 0.45f, 0.95f, 0.9f};
const glm::vec4 Reach{1.0f, 0.6f, 0.1f, 1.0f};
const glm::vec4 Finish{1.0f, 1.0f, 1.0f, 1.0f};
const glm::vec4 Mark{1.0f, 0.9f, 0.1f, 1.0f};
const glm::vec4 OutOfReach{1.0f, 0.1f, 0.9f, 1.0f};
const glm::vec4 TextColor{0.95f, 0.95f, 0.95f, 1.0f};

glm::vec4 KindColor(LayoutKind kind) {
    switch (kind) {
        case LayoutKind::Enemy: return {0.95f, 0.35f, 0.15f, 1.0f};
        case LayoutKind::FinalEnemy: return {0.65f, 0.0f, 0.05f, 1.0f};
        case LayoutKind::Moneybag: return {0.80f, 0.55f, 0.20f, 1.0f};
        case LayoutKind::GlassBox: return {0.45f, 0.90f, 1.0f, 1.0f};
        case LayoutKind::Coin: return {1.0f, 0.85f, 0.0f, 1.0f};
        case LayoutKind::CoinShower: return {1.0f, 0.95f, 0.45f, 1.0f};
        case LayoutKind::Scenery: return {0.10f, 0.28f, 0.14f, 1.0f};
    }
    return {1, 1, 1, 1};
}

// Sizes here are pixels, not world units, so a marker looks the same on a short track and a long
// one. The legend draws with this too, which keeps its symbols the same as those on the map.
void Marker(MapCanvas& canvas, LayoutKind kind, glm::vec2 at) {
    const glm::vec4 color = KindColor(kind);
    switch (kind) {
        case LayoutKind::Enemy: canvas.FillCircle(at, 6.0f, color); break;
        case LayoutKind::FinalEnemy:
            canvas.FillCircle(at, 7.0f, {1, 1, 1, 1});
            canvas.FillCircle(at, 5.5f, color);
            break;
        case LayoutKind::Moneybag:
            canvas.FillCircle(at, 7.0f, color);
            canvas.FillCircle(at - glm::vec2(0, 6), 3.0f, color);
            break;
        case LayoutKind::GlassBox:
            canvas.FillRect(at - glm::vec2(7), at + glm::vec2(7), {0.1f, 0.3f, 0.4f, 1});
            canvas.FillRect(at - glm::vec2(5.5f), at + glm::vec2(5.5f), color);
            break;
        case LayoutKind::Coin: canvas.FillCircle(at, 3.5f, color); break;
        case LayoutKind::CoinShower:
            canvas.FillCircle(at, 4.0f, color);
            break;
        case LayoutKind::Scenery: canvas.FillCircle(at, 4.0f, color); break;
    }
}

// The arguments are doubles, so the format may hold only floating-point conversions, four at most;
// unused arguments are ignored. Text beyond 159 characters is cut off.
std::string Format(const char* format, double a, double b = 0.0, double c = 0.0, double d = 0.0) {
    char buf[160];
    std::snprintf(buf, sizeof buf, format, a, b, c, d);
    return buf;
}

}  // namespace

MapCanvas DrawLevelMap(const LevelLayout& layout, const std::string& sceneName, const Platform::Font& font) {
    MapCanvas canvas(Width, Height, Ground);
    canvas.FillRect({0, 0}, {Width, Header}, HeaderColor);
    canvas.Text(font, {Margin, 34}, 28, sceneName, TextColor);
    // The canvas keeps its full size even with no track, so the report can still paste it beside
    // the other levels' maps.
    if (!layout.TrackUsable()) {
        canvas.Text(font, {Margin, 70}, 18, "no track to draw", TextColor);
        return canvas;
    }
    canvas.Text(font, {Margin, 62}, 16,
                Format("track %.0f units; finish %.2f, mark %.2f", layout.length, layout.finish, layout.lastStretch),
                TextColor);
    canvas.Text(font, {Margin, 84}, 16, Format("a full final hold reaches %.1f units past the mark", layout.finalReach),
                TextColor);

    // The legend, two columns.
    struct Entry {
        const char* name;
        LayoutKind kind;
    };
    const Entry entries[] = {{"enemy", LayoutKind::Enemy},       {"final enemy", LayoutKind::FinalEnemy},
                             {"money bag", LayoutKind::Moneybag}, {"glass box", LayoutKind::GlassBox},
                             {"coin", LayoutKind::Coin},          {"coin shower", LayoutKind::CoinShower}};
    for (size_t i = 0; i < std::size(entries); ++i) {
        const glm::vec2 at(Margin + 8 + static_cast<float>(i % 2) * 210.0f, 108.0f + static_cast<float>(i / 2) * 22.0f);
        Marker(canvas, entries[i].kind, at);
        canvas.Text(font, at + glm::vec2(16, 6), 15, entries[i].name, TextColor);
    }
    // The next row after the three rows of kinds: 108 + 3 * 22 = 174. The last row is at 196, and
    // its text at 202 still fits in the 210-pixel header.
    const float legendY = 108.0f + 3 * 22.0f;
    canvas.Line({Margin, legendY}, {Margin + 18, legendY}, 8, Reach);
    canvas.Text(font, {Margin + 26, legendY + 6}, 15, "final hold reach", TextColor);
    canvas.Line({Margin + 210, legendY - 5}, {Margin + 222, legendY + 5}, 3, OutOfReach);
    canvas.Line({Margin + 210, legendY + 5}, {Margin + 222, legendY - 5}, 3, OutOfReach);
    canvas.Text(font, {Margin + 234, legendY + 6}, 15, "out of reach", TextColor);
    canvas.Line({Margin, legendY + 22}, {Margin + 18, legendY + 22}, 3, Finish);
    canvas.Text(font, {Margin + 26, legendY + 28}, 15, "finish line", TextColor);
    canvas.Line({Margin + 210, legendY + 22}, {Margin + 228, legendY + 22}, 3, Mark);
    canvas.Text(font, {Margin + 234, legendY + 28}, 15, "last-stretch mark", TextColor);

    // World x to the right, world z up; each axis scaled to fill the map.
    glm::vec2 lo(1e9f), hi(-1e9f);
    for (const auto& p : layout.track) {
        lo = glm::min(lo, glm::vec2(p.x, p.z));
        hi = glm::max(hi, glm::vec2(p.x, p.z));
    }
    lo.x -= SideView;
    hi.x += SideView;
    lo.y -= 2.0f;
    hi.y += 2.0f;
    const float top = Header + Margin, bottom = Height - Margin;
    // A straight track of 300 units along z gives 408 / 18 = 22.7 pixels a unit sideways and 1318
    // / 304 = 4.3 along.
    const float sx = (Width - 2 * Margin) / std::max(hi.x - lo.x, 1.0f);
    const float sz = (bottom - top) / std::max(hi.y - lo.y, 1.0f);
    // Pixel y grows downwards, so z is subtracted from the bottom and the level runs up the
    // picture. An x outside the view is held at its edge, while z is left free for onMap to test.
    auto map = [&](const glm::vec3& p) {
        return glm::vec2(Margin + (std::clamp(p.x, lo.x, hi.x) - lo.x) * sx, bottom - (p.z - lo.y) * sz);
    };
    // Takes the nearest sample and does not interpolate: with 101 points, 0.504 gives point 50 and
    // 0.506 gives point 51. The line needs at least one point.
    auto along = [&](const std::vector<glm::vec3>& line, double percent) {
        const size_t n = line.size() - 1;
        return line[std::min(n, static_cast<size_t>(std::lround(std::clamp(percent, 0.0, 1.0) * static_cast<double>(n))))];
    };
    auto stroke = [&](const std::vector<glm::vec3>& line, double from, double to, float width, glm::vec4 color) {
        const size_t n = line.size() - 1;
        // The start rounds down and the end up, so the stroke covers the whole stretch: with 101
        // points, 0.803 to 0.847 draws from point 80 to point 85.
        const size_t a = static_cast<size_t>(std::floor(std::clamp(from, 0.0, 1.0) * static_cast<double>(n)));
        const size_t b = static_cast<size_t>(std::ceil(std::clamp(to, 0.0, 1.0) * static_cast<double>(n)));
        for (size_t i = a; i < b && i < n; ++i) canvas.Line(map(line[i]), map(line[i + 1]), width, color);
    };
    // A line across the track at a percent.
    auto across = [&](double percent, glm::vec4 color, float width) {
        const glm::vec2 at = map(along(layout.track, percent));
        const glm::vec2 next = map(along(layout.track, std::min(1.0, percent + 0.01)));
        const glm::vec2 prev = map(along(layout.track, std::max(0.0, percent - 0.01)));
        glm::vec2 dir = next - prev;
        // Both neighbours can be the same sample when the points lie far apart or the percent is
        // well past the end. A zero vector cannot be normalized, so the direction falls back to
        // straight up.
        dir = glm::length(dir) > 0 ? glm::normalize(dir) : glm::vec2(0, -1);
        const glm::vec2 side(-dir.y, dir.x);
        const float half = (RoadHalfWidth + 0.8f) * sx;
        canvas.Line(at - side * half, at + side * half, width, color);
    };

    // What lies beyond the track's ends along it is left out rather than drawn over the header.
    auto onMap = [&](glm::vec2 at) { return at.y >= top && at.y <= bottom; };
    for (const auto& item : layout.items)
        if (item.kind == LayoutKind::Scenery && onMap(map(item.position))) Marker(canvas, item.kind, map(item.position));
    stroke(layout.track, 0.0, 1.0, 2 * RoadHalfWidth * sx, Road);
    // The stretch a full final hold reaches: from the mark to its furthest stop.
    const double reachEnd = layout.lastStretch + layout.finalReach / std::max(layout.length, 1.0f);
    // Half as wide as the road, so the road shows on both sides. With the mark at 0.85, a reach of
    // 12 and a length of 200, the end is 0.91; an end past 1 is clamped inside stroke and along.
    stroke(layout.track, layout.lastStretch, reachEnd, RoadHalfWidth * sx, Reach);
    stroke(layout.arm, 0.0, 1.0, 1.5f, FistPath);
    across(layout.finish, Finish, 4.0f);
    across(layout.lastStretch, Mark, 3.0f);
    across(reachEnd, {1.0f, 0.55f, 0.05f, 1.0f}, 2.0f);

    for (const auto& item : layout.items) {
        const glm::vec2 at = map(item.position);
        if (item.kind == LayoutKind::Scenery || !onMap(at)) continue;
        // An ellipse, because the two axes have their own scales: at 22.7 and 4.3 pixels a unit, a
        // reach of 3 gives radii of 68 and 13 pixels.
        if (item.kind == LayoutKind::CoinShower) canvas.EllipseRing(at, {item.reach * sx, item.reach * sz}, 1.5f, {1.0f, 0.95f, 0.45f, 0.7f});
        Marker(canvas, item.kind, at);
        if (!item.reachable || item.beyondFinalReach) {
            canvas.Line(at - glm::vec2(8), at + glm::vec2(8), 3, OutOfReach);
            canvas.Line(at + glm::vec2(-8, 8), at + glm::vec2(8, -8), 3, OutOfReach);
        }
    }
    return canvas;
}

}  // namespace Punchrun
