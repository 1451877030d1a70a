#pragma once
// A ball joint with a cone of swing and a range of twist about `axis`, for ragdoll limbs.
// Limits are in degrees, each symmetric about the bind pose: twist within ±twistLimit about
// `axis`, swing within ±swing1Limit about `swingAxis` and ±swing2Limit about the third axis.
#include "platform/physics/Joint.h"

namespace Platform {

class CharacterJoint : public Joint {
public:
    glm::vec3 swingAxis{0.0f, 1.0f, 0.0f};
    float twistLimit = 20.0f;
    float swing1Limit = 40.0f;
    float swing2Limit = 40.0f;

    template <class V>
    void Reflect(V& v) {
        v("connectedBody", connectedBody);
        v("anchor", anchor);
        v("axis", axis);
        v("swingAxis", swingAxis);
        v("twistLimit", twistLimit);
        v("swing1Limit", swing1Limit);
        v("swing2Limit", swing2Limit);
        v("enableCollision", enableCollision);
    }

    std::string TypeName() const override { return "CharacterJoint"; }
};

}  // namespace Platform
