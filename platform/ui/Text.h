#pragma once
// A label: rich text (<color=#RRGGBBAA> tags) in a TrueType font, at a size in canvas units,
// aligned in its rectangle. Lines break at '\n' and, with wrap on, between words that would
// overflow the rectangle's width. The layout is cached until the text, size, font or rectangle
// changes.
//
// Labels that must read over a busy 3D view get an outline (the glyphs drawn again around
// themselves, outlineWidth canvas units out, in outlineColor) and/or a drop shadow (drawn once at
// shadowOffset, in shadowColor), both under the glyphs; a colour with alpha 0 draws nothing. Their
// alpha is multiplied by each glyph's own, so a label that fades takes its outline with it.
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/Font.h"
#include "platform/ui/Graphic.h"

namespace Platform {

enum class TextAnchor {
    UpperLeft = 0,
    UpperCenter,
    UpperRight,
    MiddleLeft,
    MiddleCenter,
    MiddleRight,
    LowerLeft,
    LowerCenter,
    LowerRight
};

class Text : public Graphic {
public:
    std::string text;
    std::shared_ptr<Font> font;  // the default font when null
    float fontSize = 48.0f;      // canvas units
    TextAnchor alignment = TextAnchor::MiddleCenter;
    bool richText = true;
    bool wrap = true;
    float lineSpacing = 1.0f;
    glm::vec4 outlineColor{0.0f};
    float outlineWidth = 0.0f;  // canvas units
    glm::vec4 shadowColor{0.0f};
    glm::vec2 shadowOffset{0.0f, 0.0f};  // canvas units, y up

    Text() { raycastTarget = false; }

    const Font* UsesFont() const override;
    void Build(const RectTransform& rect, UiBuilder& out) override;
    // Width of the laid-out text in screen pixels (after the last build).
    float LaidOutWidth() const { return _width; }
    // Height of its lines in screen pixels (after the last build).
    float LaidOutHeight() const { return _height; }

    template <class V>
    void Reflect(V& v) {
        v("text", text);
        v("font", font);
        v("fontSize", fontSize);
        v("alignment", alignment);
        v("color", color);
        v("richText", richText);
        v("wrap", wrap);
        v("lineSpacing", lineSpacing);
        v("raycastTarget", raycastTarget);
        v("outlineColor", outlineColor);
        v("outlineWidth", outlineWidth);
        v("shadowColor", shadowColor);
        v("shadowOffset", shadowOffset);
    }
    std::unique_ptr<Component> Clone() const override { return std::make_unique<Text>(*this); }

private:
    struct Placed {
        glm::vec2 min, max, uvMin, uvMax;
        glm::vec4 color;
    };
    void Layout(const Font& f, glm::vec2 size, float pixelScale);

    // Cache key.
    std::string _laidText;
    const Font* _laidFont = nullptr;
    float _laidSize = 0, _laidSpacing = 0, _laidScale = 0;
    glm::vec2 _laidRect{0.0f};
    glm::vec4 _laidColor{0.0f};
    TextAnchor _laidAlign = TextAnchor::MiddleCenter;
    bool _laidRich = true, _laidWrap = true;
    std::vector<Placed> _placed;  // relative to the rectangle's min corner, pixels
    float _width = 0, _height = 0;
    mutable std::shared_ptr<Font> _default;
};

}  // namespace Platform
