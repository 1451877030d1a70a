/*
 * Copies the sphere's object-space settings into a tagged ColliderShape, leaving scale unapplied.
 */
#include "platform/physics/SphereCollider.h"

namespace Platform {

ColliderShape SphereCollider::Shape() const {
    ColliderShape s;
    s.kind = ColliderShape::Kind::Sphere;
    s.center = center;
    s.radius = radius;
    s.isTrigger = isTrigger;
    return s;
}

}  // namespace Platform
