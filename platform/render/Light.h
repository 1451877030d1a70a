#pragma once
// The scene's directional light, shining along its object's +Z. The renderer uses the first
// active one; it may cast a shadow map with soft (filtered) edges over the area in front of the
// camera.
#include <glm/vec4.hpp>

#include "platform/core/Component.h"

namespace Platform {

class Light : public Component {
public:
    glm::vec4 color{1.0f, 0.96f, 0.9f, 1.0f};
    float intensity = 1.0f;
    bool shadows = true;
    float shadowStrength = 0.6f;   // 0: no darkening, 1: shadowed areas get ambient light only
    float shadowDistance = 40.0f;  // metres in front of the camera that the shadow map covers

    void Created() override;

    template <class V>
    void Reflect(V& v) {
        v("color", color);
        v("intensity", intensity);
        v("shadows", shadows);
        v("shadowStrength", shadowStrength);
        v("shadowDistance", shadowDistance);
    }
    std::unique_ptr<Component> Clone() const override { return std::make_unique<Light>(*this); }
};

}  // namespace Platform
