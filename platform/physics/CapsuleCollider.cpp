/*
 * Describes the capsule as a ColliderShape, unscaled; `size` keeps its default, as only boxes use
 * it.
 */
#include "platform/physics/CapsuleCollider.h"

namespace Platform {

ColliderShape CapsuleCollider::Shape() const {
    ColliderShape s;
    s.kind = ColliderShape::Kind::Capsule;
    s.center = center;
    s.radius = radius;
    s.height = height;
    s.direction = direction;
    s.isTrigger = isTrigger;
    return s;
}

}  // namespace Platform
