#pragma once
// A money bag. A touch on its breakable body bursts it: every body falls free for three seconds,
// and if its coin bag has been collected by then the bag is removed.
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Object.h"
#include "platform/core/Ref.h"

namespace Platform {
class Rigidbody;
class BoxCollider;
}  // namespace Platform

namespace Punchrun {

class MoneybagHandler : public Platform::Component {
public:
    std::vector<Platform::Ref<Platform::Rigidbody>> rigidbodies;
    bool hit = false;
    Platform::Ref<Platform::BoxCollider> collider;
    float time = 3.0f;
    Platform::Ref<Platform::Object> test;

    void Created() override;
    void FrameStep() override;

    template <class V>
    void Reflect(V&) {}

private:
    void Hit();
};

}  // namespace Punchrun
