#pragma once
// What a physics contact report hands to ContactBegan.
#include <glm/vec3.hpp>
#include <vector>

#include "platform/core/Ref.h"

namespace Platform {

class Object;

struct ContactPoint {
    glm::vec3 point{0.0f};   // world position of the contact
    glm::vec3 normal{0.0f};  // pointing from the other collider towards this one
    float separation = 0.0f;
};

struct Contact {
    Ref<Object> other;                 // the other body's object, else the other collider's object
    glm::vec3 otherPosition{0.0f};     // that object's world position when the contact began
    std::vector<ContactPoint> points;  // at least one
    glm::vec3 relativeVelocity{0.0f};
};

}  // namespace Platform
