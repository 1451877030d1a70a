#pragma once
// A sphere in its object's space; its radius scales with the largest axis of the object's scale.
#include "platform/physics/Collider.h"

namespace Platform {

class SphereCollider : public Collider {
public:
    float radius = 0.5f;

    template <class V>
    void Reflect(V& v) {
        v("isTrigger", isTrigger);
        v("center", center);
        v("radius", radius);
    }

    ColliderShape Shape() const override;
    std::string TypeName() const override { return "SphereCollider"; }
};

}  // namespace Platform
