#pragma once
// A UI rectangle beside its object's Transform: anchors in the parent rectangle (0..1 each
// way), a pivot in its own rectangle (0..1), the pivot's offset from the anchors and the size
// beyond the anchors' span, all in canvas units (reference pixels; a canvas scales them to
// screen pixels).
//
// The UI layout step (frame step 9) computes the screen rectangle and puts the object's
// Transform at the pivot, in screen pixels with z 0: on a screen-space canvas world units are
// pixels. Moving the Transform (or calling SetPosition) moves the rectangle: the anchored
// position follows. On a world-space canvas the Transforms stay in the world and the rectangles
// follow their anchors alone (see Canvas.h). The Transform's local scale scales the rectangle (and its children) about
// the pivot.
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include "platform/core/Component.h"

namespace Platform {

struct ScreenRect {
    glm::vec2 min{0.0f}, max{0.0f};
    glm::vec2 Size() const { return max - min; }
    glm::vec2 Center() const { return (min + max) * 0.5f; }
    bool Contains(glm::vec2 p) const { return p.x >= min.x && p.x <= max.x && p.y >= min.y && p.y <= max.y; }
};

class RectTransform : public Component {
public:
    glm::vec2 anchorMin{0.5f, 0.5f};
    glm::vec2 anchorMax{0.5f, 0.5f};
    glm::vec2 anchoredPosition{0.0f};
    glm::vec2 sizeDelta{100.0f, 100.0f};
    glm::vec2 pivot{0.5f, 0.5f};

    // Screen pixels of the last layout.
    const ScreenRect& Rect() const { return _screen; }
    // Moves the pivot to a point in screen pixels (z is ignored: screen-space canvases are flat).
    void SetPosition(const glm::vec3& screenPixels);
    glm::vec3 Position() const;
    // Fills the parent: anchors at its corners, no size beyond them.
    void Stretch();

    template <class V>
    void Reflect(V& v) {
        v("anchorMin", anchorMin);
        v("anchorMax", anchorMax);
        v("anchoredPosition", anchoredPosition);
        v("sizeDelta", sizeDelta);
        v("pivot", pivot);
    }
    std::unique_ptr<Component> Clone() const override { return std::make_unique<RectTransform>(*this); }

    // Layout state (written by the UI layout): the rectangle in its own units and the map from
    // them to screen pixels, pixel = origin + scale × (unit − pivotPoint).
    struct Mapping {
        glm::vec2 origin{0.0f};
        glm::vec2 pivotPoint{0.0f};
        glm::vec2 scale{1.0f};
        glm::vec2 Map(glm::vec2 u) const { return origin + scale * (u - pivotPoint); }
        glm::vec2 Unmap(glm::vec2 p) const { return pivotPoint + (p - origin) / scale; }
    };
    glm::vec2 _rectMin{0.0f}, _rectMax{0.0f};
    Mapping _map;
    Mapping _parentMap;
    glm::vec2 _parentMin{0.0f}, _parentMax{0.0f};
    glm::vec3 _writtenLocal{0.0f};
    bool _laidOut = false;
    ScreenRect _screen;
};

}  // namespace Platform
