/*
 * Builds left-handed view and projection matrices from the object's transform and converts between
 * world points and screen pixels. World to screen runs through ProjectionFor and
 * ScreenProjection::ToScreen; ScreenPointToRay goes back by inverting the combined matrix.
 * Overloads without a size use the current Screen, whose height divides the width and so must not
 * be zero.
 */
#include "platform/render/Camera.h"

#include <glm/gtc/matrix_transform.hpp>

#include "platform/core/Object.h"
#include "platform/core/Screen.h"
#include "platform/core/World.h"

namespace Platform {

Camera* Camera::Main() {
    return World::HasCurrent() ? MainOf(World::Current()) : nullptr;
}

Camera* Camera::MainOf(const World& world) {
    Camera* first = nullptr;
    for (Camera* c : world.FindAll<Camera>()) {
        if (c->GetObject().CompareTag("MainCamera")) return c;
        if (!first) first = c;
    }
    return first;
}

glm::mat4 Camera::ViewMatrix() const {
    const Transform& t = GetTransform();
    glm::vec3 p = t.Position();
    return glm::lookAtLH(p, p + t.Forward(), t.Up());
}

glm::mat4 Camera::ProjectionMatrix(float aspect) const {
    return glm::perspectiveLH_NO(glm::radians(fieldOfView), aspect, nearClip, farClip);
}

glm::mat4 Camera::ProjectionMatrix() const {
    return ProjectionMatrix(static_cast<float>(Screen::Width()) / static_cast<float>(Screen::Height()));
}

glm::vec3 Camera::WorldToScreenPoint(const glm::vec3& world) const {
    return WorldToScreenPoint(world,
                              {static_cast<float>(Screen::Width()), static_cast<float>(Screen::Height())});
}

glm::vec3 Camera::WorldToScreenPoint(const glm::vec3& world, glm::vec2 size) const {
    return ProjectionFor(size).ToScreen(world);
}

Camera::ScreenProjection Camera::ProjectionFor(glm::vec2 size) const {
    return {size, ViewMatrix(), ProjectionMatrix(size.x / size.y)};
}

glm::vec3 Camera::ScreenProjection::ToScreen(const glm::vec3& world) const {
    const glm::vec4 v = view * glm::vec4(world, 1.0f);
    const glm::vec4 clip = projection * v;
    // A point in the camera's own plane has w = 0, which cannot be divided by.
    const float w = clip.w != 0.0f ? clip.w : 1e-6f;
    const glm::vec2 ndc(clip.x / w, clip.y / w);
    // NDC 0 is the middle: 0.5 * 1920 = 960 on a screen 1920 wide. The depth comes from view
    // space, before the projection bends it.
    return {(ndc.x * 0.5f + 0.5f) * size.x, (ndc.y * 0.5f + 0.5f) * size.y, v.z};
}

Ray Camera::ScreenPointToRay(glm::vec2 screen) const {
    glm::vec2 size(static_cast<float>(Screen::Width()), static_cast<float>(Screen::Height()));
    glm::vec2 ndc = screen / size * 2.0f - 1.0f;
    glm::mat4 inv = glm::inverse(ProjectionMatrix(size.x / size.y) * ViewMatrix());
    // The same pixel is taken back at NDC depth -1 (near) and 1 (far); the ray therefore starts on
    // the near plane, not at the camera.
    glm::vec4 a = inv * glm::vec4(ndc, -1.0f, 1.0f);
    glm::vec4 b = inv * glm::vec4(ndc, 1.0f, 1.0f);
    glm::vec3 pa = glm::vec3(a) / a.w, pb = glm::vec3(b) / b.w;
    return {pa, glm::normalize(pb - pa)};
}

}  // namespace Platform
