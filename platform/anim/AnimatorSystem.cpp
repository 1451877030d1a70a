#include "platform/anim/AnimatorSystem.h"

#include <algorithm>

namespace Platform {

AnimatorSystem::AnimatorSystem() {
    RegisterAnimationAssetLoaders();
}

AnimatorSystem& AnimatorSystem::Of(World& world) {
    return world.EnsureSystem<AnimatorSystem>(Slots::Animators);
}

void AnimatorSystem::Step(World& world) {
    const float dt = world.Time().deltaTime;
    // By index: an animator created by another's bone move would be evaluated from next frame on.
    const size_t n = _animators.size();
    for (size_t i = 0; i < n; ++i)
        if (Animator* a = _animators[i].TryGet(); a && a->IsActiveAndEnabled()) a->Evaluate(dt);
}

void AnimatorSystem::ObjectsDestroyed(World&) {
    std::erase_if(_animators, [](const Ref<Animator>& a) { return !a.Alive(); });
}

}  // namespace Platform
