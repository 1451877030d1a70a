#pragma once
// Scene-wide lighting: hemisphere ambient (sky colour from above, ground colour from below) and
// linear distance fog. The renderer uses the first active one, else these defaults.
#include <glm/vec4.hpp>

#include "platform/core/Component.h"

namespace Platform {

class RenderSettings : public Component {
public:
    glm::vec4 skyColor{0.50f, 0.55f, 0.65f, 1.0f};
    glm::vec4 groundColor{0.28f, 0.26f, 0.24f, 1.0f};
    bool fog = true;
    glm::vec4 fogColor{0.55f, 0.75f, 0.95f, 1.0f};
    float fogStart = 30.0f;
    float fogEnd = 120.0f;

    void Created() override;

    template <class V>
    void Reflect(V& v) {
        v("skyColor", skyColor);
        v("groundColor", groundColor);
        v("fog", fog);
        v("fogColor", fogColor);
        v("fogStart", fogStart);
        v("fogEnd", fogEnd);
    }
    std::unique_ptr<Component> Clone() const override { return std::make_unique<RenderSettings>(*this); }
};

}  // namespace Platform
