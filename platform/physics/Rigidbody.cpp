/*
 * Stores what callers ask of a body and reads back what the simulation holds. The setters,
 * AddForce and WakeUp only fill pending fields and raise _asked; the physics system, a friend,
 * picks them up at the next fixed step. The getters go through _actor and, while that is null,
 * fall back to zero velocity, the object's own position or "not sleeping".
 */
#include "platform/physics/Rigidbody.h"

#include <glm/geometric.hpp>

#include "platform/core/Transform.h"
#include "platform/physics/PhysicsActor.h"
#include "platform/physics/PhysicsSystem.h"

namespace Platform {

void Rigidbody::Created() {
    PhysicsSystem::Of(GetWorld()).Register(*this);
}

void Rigidbody::Enabled() {
    PhysicsSystem::ActivityChanged(GetWorld());
}
void Rigidbody::Disabled() {
    PhysicsSystem::ActivityChanged(GetWorld());
}

glm::vec3 Rigidbody::Velocity() const {
    return _actor ? ToGlm(_actor->rb->getLinearVelocity()) : glm::vec3(0.0f);
}
glm::vec3 Rigidbody::AngularVelocity() const {
    return _actor ? ToGlm(_actor->rb->getAngularVelocity()) : glm::vec3(0.0f);
}
// Replaces an earlier request, so the last call before a step wins; _hasVelocity tells a request
// for zero from no request.
void Rigidbody::SetVelocity(const glm::vec3& velocity) {
    _setVelocity = velocity;
    _hasVelocity = true;
    _asked = true;
}
void Rigidbody::SetAngularVelocity(const glm::vec3& velocity) {
    _setAngularVelocity = velocity;
    _hasAngularVelocity = true;
    _asked = true;
}

// Each mode sums into its own field because mass and step length enter each differently; repeated
// calls add up.
void Rigidbody::AddForce(const glm::vec3& force, ForceMode mode) {
    _asked = true;
    switch (mode) {
        case ForceMode::Force:
            _pendingForce += force;
            break;
        case ForceMode::Impulse:
            _pendingImpulse += force;
            break;
        case ForceMode::VelocityChange:
            _pendingVelocityChange += force;
            break;
        case ForceMode::Acceleration:
            _pendingAcceleration += force;
            break;
    }
}

void Rigidbody::AddExplosionForce(float strength, const glm::vec3& centre, float radius,
                                  float upwardsModifier, ForceMode mode) {
    const glm::vec3 com = WorldCenterOfMass();
    const float distance = glm::length(com - centre);
    // A radius of zero (or less) reaches everywhere at full strength.
    if (radius > 0.0f && distance >= radius) return;
    // With radius 10, a distance of 2.5 gives 1 - 0.25 = 0.75 of the strength.
    const float falloff = radius > 0.0f ? 1.0f - distance / radius : 1.0f;
    // Lowering the centre tilts only the direction; distance and falloff keep using the real
    // centre.
    const glm::vec3 from = centre - glm::vec3(0.0f, upwardsModifier, 0.0f);
    glm::vec3 direction = com - from;
    const float length = glm::length(direction);
    // A body sitting on the (lowered) centre goes straight up.
    direction = length > 1e-6f ? direction / length : glm::vec3(0.0f, 1.0f, 0.0f);
    AddForce(direction * (strength * falloff), mode);
}

glm::vec3 Rigidbody::WorldCenterOfMass() const {
    const Transform& t = GetTransform();
    // comOffset is turned by the rotation but not scaled here.
    return _actor ? t.Position() + t.Rotation() * _actor->comOffset : t.Position();
}

bool Rigidbody::IsSleeping() const {
    return _actor && !_actor->kinematic && _actor->rb->getActivationState() == ISLAND_SLEEPING;
}
void Rigidbody::WakeUp() {
    _wake = true;
    _asked = true;
}

}  // namespace Platform
