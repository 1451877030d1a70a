#pragma once
// Base of what a canvas draws (images, labels). `raycastTarget` graphics take pointer events:
// the UI event system hit-tests them and delivers to the nearest event receiver at or above
// the hit object (EventTrigger, Button, Slider).
#include <glm/vec4.hpp>

#include "platform/core/Component.h"
#include "platform/render/RenderDevice.h"
#include "platform/ui/RectTransform.h"

namespace Platform {

class Font;

struct UiBuilder {
    UiDrawList& list;
    // Multiplies every colour added (a pressed button's look).
    glm::vec4 tint{1.0f};
    // Counting only (nothing will be drawn: the null device): quads are counted in `counted`
    // and not written to the list.
    bool countOnly = false;
    int counted = 0;
    // Adds a quad; corners in pixels, `local` the corners relative to the rounded rectangle's
    // centre, `half` its half size, `radius` in pixels; kind 0 a filled shape, 1 a glyph.
    void Quad(glm::vec2 min, glm::vec2 max, glm::vec2 uvMin, glm::vec2 uvMax, const glm::vec4& color,
              glm::vec2 localMin, glm::vec2 localMax, glm::vec2 half, float radius, float kind);
};

class Graphic : public Component {
public:
    glm::vec4 color{1.0f};
    bool raycastTarget = true;

    // The font this graphic draws with (nullptr: none, any list will do).
    virtual const Font* UsesFont() const { return nullptr; }
    virtual void Build(const RectTransform& rect, UiBuilder& out) = 0;
};

}  // namespace Platform
