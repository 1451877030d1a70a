#pragma once
// A glass box with coins. A punch hides the glass and, a moment later, switches on the inner
// collider; a pass-through box switches its colliders off at once and is removed after two
// seconds.
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Ref.h"
#include "platform/core/Transform.h"

namespace Platform {
class BoxCollider;
}  // namespace Platform

namespace Punchrun {

class CoinInTheGlass : public Platform::Component {
public:
    bool coinEnabled = false;
    bool through = false;
    std::vector<Platform::Ref<Platform::Transform>> boxes;
    std::vector<Platform::Ref<Platform::BoxCollider>> Colliders;
    float time = 3.0f;

    void Created() override;
    void FrameStep() override;

    template <class V>
    void Reflect(V& v) {
        v("through", through);
    }
};

}  // namespace Punchrun
