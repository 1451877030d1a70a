#pragma once
// A rendering camera: perspective projection looking along its object's +Z.
//
// WorldToScreenPoint gives (x, y) in pixels with the origin at the bottom-left of the screen and
// z the distance in front of the camera along its view axis (negative behind it).
#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include "platform/core/Component.h"

namespace Platform {

class World;

struct Ray {
    glm::vec3 origin{0.0f};
    glm::vec3 direction{0.0f, 0.0f, 1.0f};
};

class Camera : public Component {
public:
    float fieldOfView = 60.0f;  // vertical, degrees
    float nearClip = 0.3f;
    float farClip = 1000.0f;
    glm::vec4 backgroundColor{0.55f, 0.75f, 0.95f, 1.0f};
    int depth = 0;  // cameras draw in ascending depth

    // The camera whose object is tagged "MainCamera" (else the first live camera), or nullptr:
    // of the current world, or of the one given.
    static Camera* Main();
    static Camera* MainOf(const World& world);

    glm::mat4 ViewMatrix() const;
    glm::mat4 ProjectionMatrix(float aspect) const;
    glm::mat4 ProjectionMatrix() const;  // for the current screen aspect
    glm::vec3 WorldToScreenPoint(const glm::vec3& world) const;
    glm::vec3 WorldToScreenPoint(const glm::vec3& world, glm::vec2 screenSize) const;
    // The view and projection for one screen size, built once for many points (each costs a
    // look-at or a tangent): ToScreen gives what WorldToScreenPoint gives, float for float.
    struct ScreenProjection {
        glm::vec2 size;
        glm::mat4 view, projection;
        glm::vec3 ToScreen(const glm::vec3& world) const;
    };
    ScreenProjection ProjectionFor(glm::vec2 screenSize) const;
    Ray ScreenPointToRay(glm::vec2 screen) const;

    // Makes sure the world has a render system (a null device until the app installs one).
    void Created() override;

    template <class V>
    void Reflect(V& v) {
        v("fieldOfView", fieldOfView);
        v("nearClip", nearClip);
        v("farClip", farClip);
        v("backgroundColor", backgroundColor);
        v("depth", depth);
    }
    std::unique_ptr<Component> Clone() const override { return std::make_unique<Camera>(*this); }
};

}  // namespace Platform
