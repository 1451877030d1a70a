#pragma once
// An axis-aligned box in its object's space: centre and full size, scaled by the object's scale.
#include "platform/physics/Collider.h"

namespace Platform {

class BoxCollider : public Collider {
public:
    glm::vec3 size{1.0f};

    template <class V>
    void Reflect(V& v) {
        v("isTrigger", isTrigger);
        v("center", center);
        v("size", size);
    }

    ColliderShape Shape() const override;
    std::string TypeName() const override { return "BoxCollider"; }
};

}  // namespace Platform
