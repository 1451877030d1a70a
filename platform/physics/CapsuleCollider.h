#pragma once
// A capsule along one axis of its object: `height` is end to end, caps included (a height below
// twice the radius gives a sphere). The radius scales with the larger of the two other axes.
#include "platform/physics/Collider.h"

namespace Platform {

class CapsuleCollider : public Collider {
public:
    float radius = 0.5f;
    float height = 2.0f;
    int direction = 1;  // 0 = x, 1 = y, 2 = z

    template <class V>
    void Reflect(V& v) {
        v("isTrigger", isTrigger);
        v("center", center);
        v("radius", radius);
        v("height", height);
        v("direction", direction);
    }

    ColliderShape Shape() const override;
    std::string TypeName() const override { return "CapsuleCollider"; }
};

}  // namespace Platform
