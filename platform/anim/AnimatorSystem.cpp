/*
 * Steps the world's animators in registration order, giving each either a full pose or, away from
 * the foci, a clock move alone. Foci are held as references and turned into positions at the start
 * of Step, which NearAFocus then compares against. Dead animators are skipped while stepping and
 * erased in ObjectsDestroyed.
 */
#include "platform/anim/AnimatorSystem.h"

#include <algorithm>

namespace Platform {

AnimatorSystem::AnimatorSystem() {
    RegisterAnimationAssetLoaders();
}

AnimatorSystem& AnimatorSystem::Of(World& world) {
    return world.EnsureSystem<AnimatorSystem>(Slots::Animators);
}

void AnimatorSystem::SetFoci(std::vector<const Transform*> foci, float radius) {
    _foci.clear();
    for (const Transform* t : foci)
        if (t) _foci.emplace_back(t);
    _radius2 = radius * radius;
}

bool AnimatorSystem::NearAFocus(const Animator& animator) const {
    const glm::vec3 at = animator.GetTransform().Position();
    for (const glm::vec3& f : _fociAt) {
        const glm::vec3 d = at - f;
        // Squared lengths spare a root, and the edge counts as near: radius 10 stores 100, so an
        // offset of (6, 8, 0) still poses.
        if (d.x * d.x + d.y * d.y + d.z * d.z <= _radius2) return true;
    }
    return false;
}

void AnimatorSystem::Step(World& world) {
    const float dt = world.Time().deltaTime;
    _fociAt.clear();
    for (const Ref<const Transform>& f : _foci)
        if (const Transform* t = f.TryGet()) _fociAt.push_back(t->Position());
    // Foci named but all gone (between levels): nothing rests.
    const bool mayRest = !_fociAt.empty();
    _resting = 0;
    _samples.Clear();
    // By index: an animator created by another's bone move would be evaluated from next frame on.
    const size_t n = _animators.size();
    for (size_t i = 0; i < n; ++i) {
        Animator* a = _animators[i].TryGet();
        if (!a || !a->IsActiveAndEnabled()) continue;
        // AdvanceClock must come last: true means the clock has already moved by dt, so Evaluate
        // is skipped or the time would count twice; false falls through to Evaluate.
        if (mayRest && !NearAFocus(*a) && a->AdvanceClock(dt)) {
            ++_resting;
            continue;
        }
        a->Evaluate(dt, &_samples);
    }
}

void AnimatorSystem::ObjectsDestroyed(World&) {
    std::erase_if(_animators, [](const Ref<Animator>& a) { return !a.Alive(); });
}

}  // namespace Platform
