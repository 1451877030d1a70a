/*
 * Describes the box as a ColliderShape, unscaled; the sphere and capsule members keep their
 * defaults.
 */
#include "platform/physics/BoxCollider.h"

namespace Platform {

ColliderShape BoxCollider::Shape() const {
    ColliderShape s;
    s.kind = ColliderShape::Kind::Box;
    s.center = center;
    s.size = size;
    s.isTrigger = isTrigger;
    return s;
}

}  // namespace Platform
