#pragma once
// An enemy: an animated character whose limbs are a ragdoll kept inert while it stands. A punch
// frees the ragdoll and stops the animation; in the final phase it also blows the body sideways.
// An enemy punched at or past the finish line shows the raised multiplier as a rising label.
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Object.h"
#include "platform/core/Ref.h"

namespace Platform {
class Animator;
class Rigidbody;
class Collider;
}  // namespace Platform

namespace Punchrun {

class EnemyManager : public Platform::Component {
public:
    static constexpr float ExplosionStrength = 50.0f;
    static constexpr float ExplosionRadius = 5.0f;
    static constexpr float ExplosionUpwards = 0.05f;
    static constexpr float LabelHeight = 5.5f;

    Platform::Ref<Platform::Animator> animator;
    std::vector<Platform::Ref<Platform::Rigidbody>> rigidBodies;
    std::vector<Platform::Ref<Platform::Collider>> colliders;
    Platform::Ref<Platform::Object> explodePosRight;
    Platform::Ref<Platform::Object> explodePosLeft;
    Platform::Ref<Platform::Object> obj;
    bool hit = false;
    bool final = false;
    bool once = true;

    void Created() override;
    void FrameStep() override;

    void Hit();

    template <class V>
    void Reflect(V& v) {
        v("explodePosRight", explodePosRight);
        v("explodePosLeft", explodePosLeft);
    }

private:
    void Final();
};

}  // namespace Punchrun
