/*
 * Lays a label out into glyph quads and hands them to the UI builder. Build compares the inputs
 * with those of the last layout and calls Layout again if one differs; the placed quads are
 * relative to the rectangle's lower left corner and are reused otherwise. Shadow and outline are
 * offset copies of the same quads, added before the glyphs themselves.
 */
#include "platform/ui/Text.h"

#include <algorithm>
#include <cmath>

#include "platform/ui/RichText.h"

namespace Platform {

// The default font is fetched on first need and then kept; while it could not be loaded, the next
// call asks again and the result is null.
const Font* Text::UsesFont() const {
    if (font) return font.get();
    if (!_default) _default = Font::Default();
    return _default.get();
}

// Works in screen pixels with y up. First the characters are split into lines with their widths,
// then each line is placed by the alignment.
void Text::Layout(const Font& f, glm::vec2 size, float pixelScale) {
    _placed.clear();
    _width = 0;
    _height = 0;
    std::vector<RichChar> chars = ParseRichText(text, color, richText);
    float k = fontSize * pixelScale / Font::BakeSize;
    float lineHeight = f.LineHeight() * k * lineSpacing;

    // Break into lines: at '\n', and with wrap at the last space before the width runs out.
    struct Line {
        size_t begin, end;
        float width;
    };
    std::vector<Line> lines;
    size_t begin = 0, lastSpace = std::string::npos;
    float pen = 0, widthAtSpace = 0;
    // The loop runs one step past the last character so that the final line is closed by the same
    // code as a '\n'.
    for (size_t i = 0; i <= chars.size(); ++i) {
        if (i == chars.size() || chars[i].codepoint == '\n') {
            lines.push_back({begin, i, pen});
            begin = i + 1;
            pen = 0;
            lastSpace = std::string::npos;
            continue;
        }
        // With advances of 10 and a width of 50, "abc def" overflows at 'e' (50 + 10 > 50): the
        // line closes as "abc", 30 wide, and 'd' is measured again for the new line. A word with
        // no space before it on its line runs over the edge.
        float advance = f.GetGlyph(chars[i].codepoint).advance * k;
        if (chars[i].codepoint == ' ') {
            lastSpace = i;
            widthAtSpace = pen;
        } else if (wrap && pen + advance > size.x && lastSpace != std::string::npos && lastSpace >= begin) {
            lines.push_back({begin, lastSpace, widthAtSpace});
            begin = lastSpace + 1;
            pen = 0;
            for (size_t j = begin; j < i; ++j) pen += f.GetGlyph(chars[j].codepoint).advance * k;
            lastSpace = std::string::npos;
        }
        pen += advance;
    }

    int column = static_cast<int>(alignment) % 3, row = static_cast<int>(alignment) / 3;
    float total = lineHeight * static_cast<float>(lines.size());
    _height = total;
    // The top of the first line above the rectangle's bottom: for a height of 100 and lines
    // totalling 40 it is 100, 70 or 40 for upper, middle and lower.
    float top = row == 0 ? size.y : row == 1 ? (size.y + total) * 0.5f : total;
    for (size_t li = 0; li < lines.size(); ++li) {
        const Line& line = lines[li];
        _width = std::max(_width, line.width);
        float x = column == 0 ? 0.0f : column == 1 ? (size.x - line.width) * 0.5f : size.x - line.width;
        float baseline = top - f.Ascent() * k - lineHeight * static_cast<float>(li);
        for (size_t i = line.begin; i < line.end; ++i) {
            const Font::Glyph& g = f.GetGlyph(chars[i].codepoint);
            // Blank or fully transparent characters get no quad but still move the pen.
            if (g.x1 > g.x0 && chars[i].color.w > 0.0f)
                _placed.push_back({{x + g.x0 * k, baseline + g.y0 * k},
                                   {x + g.x1 * k, baseline + g.y1 * k},
                                   {g.u0, g.v0},
                                   {g.u1, g.v1},
                                   chars[i].color});
            x += g.advance * k;
        }
    }
}

void Text::Build(const RectTransform& rect, UiBuilder& out) {
    const Font* f = UsesFont();
    if (!f || text.empty()) return;
    const ScreenRect& r = rect.Rect();
    float scale = std::abs(rect._map.scale.y);
    glm::vec2 size = r.Size();
    // The rectangle's position is not part of the key because the quads are relative to its
    // corner: a label that merely moves keeps its layout. Outline and shadow are applied
    // afterwards, so changing them needs no new layout either.
    if (_laidText != text || _laidFont != f || _laidSize != fontSize || _laidSpacing != lineSpacing ||
        _laidScale != scale || _laidRect != size || _laidColor != color || _laidAlign != alignment ||
        _laidRich != richText || _laidWrap != wrap) {
        Layout(*f, size, scale);
        _laidText = text;
        _laidFont = f;
        _laidSize = fontSize;
        _laidSpacing = lineSpacing;
        _laidScale = scale;
        _laidRect = size;
        _laidColor = color;
        _laidAlign = alignment;
        _laidRich = richText;
        _laidWrap = wrap;
    }
    auto copies = [&](glm::vec2 offset, const glm::vec4& tint) {
        for (const Placed& p : _placed) {
            glm::vec4 c(glm::vec3(tint), tint.w * p.color.w);
            out.Quad(r.min + offset + p.min, r.min + offset + p.max, p.uvMin, p.uvMax, c, {0, 0}, {0, 0}, {0, 0},
                     0.0f, 1.0f);
        }
    };
    if (shadowColor.w > 0.0f && shadowOffset != glm::vec2(0.0f)) copies(shadowOffset * scale, shadowColor);
    if (outlineColor.w > 0.0f && outlineWidth > 0.0f) {
        // Eight copies around the glyph: a ring thick enough to read as a stroke at label sizes.
        const float w = outlineWidth * scale, d = w * 0.70710678f;
        // The diagonal copies move w/√2 along both axes, so the eight lie at the same distance: w
        // = 10 gives d ≈ 7.07.
        for (glm::vec2 o : {glm::vec2(w, 0), glm::vec2(-w, 0), glm::vec2(0, w), glm::vec2(0, -w), glm::vec2(d, d),
                            glm::vec2(-d, d), glm::vec2(d, -d), glm::vec2(-d, -d)})
            copies(o, outlineColor);
    }
    for (const Placed& p : _placed)
        out.Quad(r.min + p.min, r.min + p.max, p.uvMin, p.uvMax, p.color, {0, 0}, {0, 0}, {0, 0}, 0.0f, 1.0f);
}

}  // namespace Platform
