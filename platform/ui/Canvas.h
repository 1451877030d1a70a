#pragma once
// A screen-space canvas: its children's rect transforms are laid out over the whole screen,
// scaled from the reference resolution (1080 × 1920, portrait), and drawn over the 3D view.
// Canvases draw in ascending sort order; hiding the canvas object (its active flag) hides and
// disables everything on it.
#include <glm/vec2.hpp>

#include "platform/core/Component.h"

namespace Platform {

class Canvas : public Component {
public:
    int sortOrder = 0;
    glm::vec2 referenceResolution{1080.0f, 1920.0f};
    // 0 scales by the width ratio, 1 by the height ratio, between them geometrically.
    float matchWidthOrHeight = 0.5f;

    // Screen pixels per canvas unit for a screen size.
    float ScaleFactor(glm::vec2 screen) const;

    // Makes sure the world lays out and draws UI.
    void Created() override;

    template <class V>
    void Reflect(V& v) {
        v("sortOrder", sortOrder);
        v("referenceResolution", referenceResolution);
        v("matchWidthOrHeight", matchWidthOrHeight);
    }
    std::unique_ptr<Component> Clone() const override { return std::make_unique<Canvas>(*this); }
};

}  // namespace Platform
