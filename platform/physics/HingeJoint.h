#pragma once
// A hinge about `axis` through `anchor`; with useLimits the angle from the bind pose stays in
// [minLimit, maxLimit] degrees.
#include "platform/physics/Joint.h"

namespace Platform {

class HingeJoint : public Joint {
public:
    bool useLimits = true;
    float minLimit = -45.0f;
    float maxLimit = 45.0f;

    template <class V>
    void Reflect(V& v) {
        v("connectedBody", connectedBody);
        v("anchor", anchor);
        v("axis", axis);
        v("useLimits", useLimits);
        v("minLimit", minLimit);
        v("maxLimit", maxLimit);
        v("enableCollision", enableCollision);
    }

    std::string TypeName() const override { return "HingeJoint"; }
};

}  // namespace Platform
