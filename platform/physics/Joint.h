#pragma once
// Base of the ragdoll joints. A joint sits on an object with a Rigidbody and ties that body to
// `connectedBody`. `anchor` and `axis` are in this object's local space; the joint's frame is
// fixed on both bodies as they stand when the joint is first built (the bind pose), so a body
// rebuilt later (a collider switched on) keeps the same limits.
#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

#include "platform/core/Component.h"
#include "platform/physics/Rigidbody.h"

namespace Platform {

class Joint : public Component {
public:
    Ref<Rigidbody> connectedBody;
    glm::vec3 anchor{0.0f};
    glm::vec3 axis{1.0f, 0.0f, 0.0f};
    // The two joined bodies touch each other only when this is set.
    bool enableCollision = false;

    void Created() override;
    // The physics world looks at joints only when something they hang on changed.
    void Enabled() override;
    void Disabled() override;

private:
    friend class PhysicsSystem;
    // Bind-pose frames relative to each body's object origin (rotation, then translation).
    bool _hasBindPose = false;
    glm::vec3 _bindPositionA{0.0f}, _bindPositionB{0.0f};
    glm::quat _bindRotationA{1, 0, 0, 0}, _bindRotationB{1, 0, 0, 0};
};

}  // namespace Platform
