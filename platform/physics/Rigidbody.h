#pragma once
// A body the physics world moves (or, when kinematic, one that follows its transform and pushes
// others). Its colliders are those on its object and on descendants without a body of their own.
//
// The tuning fields are read at the start of every fixed step: set `isKinematic = false` and the
// body is handed to the simulation from its current pose at the next step. Forces, impulses and
// velocity changes asked for in the meantime wait for that step and then act on the body as it
// is by then (nothing happens to a body that is still kinematic, as a kinematic body has no
// momentum to change).
#include <glm/vec3.hpp>

#include "platform/core/Component.h"

namespace Platform {

// Frozen axes, as bits; combine with |.
enum class RigidbodyConstraints : int {
    None = 0,
    FreezePositionX = 1 << 1,
    FreezePositionY = 1 << 2,
    FreezePositionZ = 1 << 3,
    FreezeRotationX = 1 << 4,
    FreezeRotationY = 1 << 5,
    FreezeRotationZ = 1 << 6,
    FreezePosition = (1 << 1) | (1 << 2) | (1 << 3),
    FreezeRotation = (1 << 4) | (1 << 5) | (1 << 6),
    FreezeAll = FreezePosition | FreezeRotation,
};
constexpr RigidbodyConstraints operator|(RigidbodyConstraints a, RigidbodyConstraints b) {
    return static_cast<RigidbodyConstraints>(static_cast<int>(a) | static_cast<int>(b));
}
constexpr bool HasFlag(RigidbodyConstraints set, RigidbodyConstraints flag) {
    return (static_cast<int>(set) & static_cast<int>(flag)) == static_cast<int>(flag);
}

enum class ForceMode {
    Force,           // newtons, over the next fixed step
    Impulse,         // newton-seconds: a change of momentum, at once
    VelocityChange,  // metres per second, whatever the mass
    Acceleration,    // metres per second², over the next fixed step, whatever the mass
};

class PhysicsSystem;
struct PhysicsActor;

class Rigidbody : public Component {
public:
    float mass = 1.0f;          // kilograms; below 1e-4 counts as 1e-4
    float drag = 0.0f;          // linear damping per second
    float angularDrag = 0.05f;  // angular damping per second
    bool useGravity = true;
    bool isKinematic = false;
    // A kinematic body that moves further in one fixed step than a quarter of its smallest width
    // is swept from its last pose to its new one, and what it passes through is touched as if it
    // had stopped there (a fast fist cannot jump over a thin box between two steps). Switch it off
    // for a body that code places somewhere new rather than moves there.
    bool continuousContacts = true;
    RigidbodyConstraints constraints = RigidbodyConstraints::None;

    Rigidbody() = default;
    // A copy takes the tuning fields only: it is a new body, not a second view of this one.
    Rigidbody(const Rigidbody& o)
        : Component(o),
          mass(o.mass),
          drag(o.drag),
          angularDrag(o.angularDrag),
          useGravity(o.useGravity),
          isKinematic(o.isKinematic),
          continuousContacts(o.continuousContacts),
          constraints(o.constraints) {}
    Rigidbody& operator=(const Rigidbody&) = delete;

    template <class V>
    void Reflect(V& v) {
        v("mass", mass);
        v("drag", drag);
        v("angularDrag", angularDrag);
        v("useGravity", useGravity);
        v("isKinematic", isKinematic);
        v("continuousContacts", continuousContacts);
        v("constraints", constraints);
    }

    // Frees every position and rotation axis.
    void ClearConstraints() { constraints = RigidbodyConstraints::None; }

    // Velocities in world space (zero until the body is in the physics world).
    glm::vec3 Velocity() const;
    glm::vec3 AngularVelocity() const;  // radians per second
    void SetVelocity(const glm::vec3& velocity);
    void SetAngularVelocity(const glm::vec3& velocity);

    void AddForce(const glm::vec3& force, ForceMode mode = ForceMode::Force);
    // A push away from `centre` along the line to the body's centre of mass. Its size is
    // `strength` at the centre, falling linearly to nothing at `radius` (nothing beyond it); the
    // direction is taken as if the centre lay `upwardsModifier` lower, which adds lift.
    void AddExplosionForce(float strength, const glm::vec3& centre, float radius,
                           float upwardsModifier = 0.0f, ForceMode mode = ForceMode::Force);

    // The centre of mass in world space: the volume-weighted centre of the body's colliders
    // (the object's position when it has none).
    glm::vec3 WorldCenterOfMass() const;
    bool IsSleeping() const;
    void WakeUp();

    void Created() override;
    // The physics world looks at which bodies are switched on only when one was switched.
    void Enabled() override;
    void Disabled() override;
    std::string TypeName() const override { return "Rigidbody"; }

private:
    friend class PhysicsSystem;

    // Set by every request below (next to the tuning fields, which every step reads): a body
    // never asked anything since its last step needs none of them looked at.
    bool _asked = false;
    PhysicsActor* _actor = nullptr;  // set by the physics system while the body is built
    // Waiting for the next fixed step.
    glm::vec3 _pendingImpulse{0.0f};  // momentum change
    glm::vec3 _pendingVelocityChange{0.0f};
    glm::vec3 _pendingForce{0.0f};         // over one step
    glm::vec3 _pendingAcceleration{0.0f};  // over one step
    bool _hasVelocity = false, _hasAngularVelocity = false;
    glm::vec3 _setVelocity{0.0f}, _setAngularVelocity{0.0f};
    bool _wake = false;
};

}  // namespace Platform
