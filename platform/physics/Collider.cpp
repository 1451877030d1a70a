/*
 * Registers a collider with its world's PhysicsSystem on creation, reports when it is switched on
 * or off, and finds its body.
 */
#include "platform/physics/Collider.h"

#include "platform/core/Object.h"
#include "platform/core/Transform.h"
#include "platform/physics/PhysicsSystem.h"
#include "platform/physics/Rigidbody.h"

namespace Platform {

void Collider::Created() {
    PhysicsSystem::Of(GetWorld()).Register(*this);
}

void Collider::Enabled() {
    PhysicsSystem::ActivityChanged(GetWorld());
}
void Collider::Disabled() {
    PhysicsSystem::ActivityChanged(GetWorld());
}

// Starts at the collider's own object; a switched-off body is passed over for an active one higher
// up.
Rigidbody* Collider::AttachedRigidbody() const {
    for (const Transform* t = &GetTransform(); t; t = t->Parent())
        if (auto* body = t->GetObject().GetComponent<Rigidbody>(); body && body->IsActiveAndEnabled())
            return body;
    return nullptr;
}

}  // namespace Platform
