#pragma once
// Base of the box, sphere and capsule colliders.
//
// A collider belongs to the nearest Rigidbody on its own object or an ancestor; without one it
// is static. The component's enabled flag (and its object's active flag) decide whether it is in
// the physics world: a disabled collider touches nothing and reports nothing. Changes to the
// fields, the flag, the owning body, or the scale of the body's (or static object's) own object
// are taken at the start of the next fixed step; so is moving a static collider's object. A
// child collider's object moved or scaled relative to its body after the body was built keeps
// its old place (toggling the collider rebuilds the body); bodies are expected to be rigid.
#include <glm/vec3.hpp>

#include "platform/core/Component.h"

namespace Platform {

class Rigidbody;

// What a collider looks like, in its object's local space (before its object's scale).
struct ColliderShape {
    enum class Kind { Box, Sphere, Capsule };
    Kind kind = Kind::Box;
    glm::vec3 center{0.0f};
    glm::vec3 size{1.0f};  // box
    float radius = 0.5f;   // sphere, capsule
    float height = 2.0f;   // capsule, end to end
    int direction = 1;     // capsule axis: 0 = x, 1 = y, 2 = z
    bool isTrigger = false;
    friend bool operator==(const ColliderShape&, const ColliderShape&) = default;
};

class Collider : public Component {
public:
    // A trigger reports contacts but pushes nothing.
    bool isTrigger = false;
    glm::vec3 center{0.0f};

    virtual ColliderShape Shape() const = 0;

    // The body this collider moves with (nearest active Rigidbody on this object or above), or nullptr.
    Rigidbody* AttachedRigidbody() const;

    void Created() override;
    // The physics world looks at which colliders are switched on only when one was switched.
    void Enabled() override;
    void Disabled() override;
};

}  // namespace Platform
