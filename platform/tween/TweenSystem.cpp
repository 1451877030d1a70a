/*
 * Keeps weak references to tweens and steps them by index. Remove blanks an entry, and the erase
 * comes later, after the loop or when objects are destroyed.
 */
#include "platform/tween/TweenSystem.h"

#include <algorithm>

#include "platform/tween/ScaleTween.h"

namespace Platform {

void TweenSystem::Add(ScaleTween& tween) {
    for (auto& r : _tweens)
        if (r.TryGet() == &tween) return;
    _tweens.emplace_back(&tween);
}

void TweenSystem::Remove(ScaleTween& tween) {
    // Blanked, not erased: a finishing tween removes itself during Step, and erasing would shift
    // the next one into its index and skip it.
    for (auto& r : _tweens)
        if (r.Raw() == &tween) r.Reset();
}

size_t TweenSystem::Count() const {
    return size_t(
        std::count_if(_tweens.begin(), _tweens.end(), [](const Ref<ScaleTween>& r) { return r.Alive(); }));
}

void TweenSystem::Step(World& world) {
    // Index loop: a completion callback may start new tweens; they run from the next frame.
    const size_t count = _tweens.size();
    // The second bound covers a list that shrinks during the loop.
    for (size_t i = 0; i < count && i < _tweens.size(); ++i)
        if (ScaleTween* t = _tweens[i].TryGet()) t->EngineStep(world);
    ObjectsDestroyed(world);
}

void TweenSystem::ObjectsDestroyed(World&) {
    _tweens.erase(
        std::remove_if(_tweens.begin(), _tweens.end(), [](const Ref<ScaleTween>& r) { return !r.Alive(); }),
        _tweens.end());
}

}  // namespace Platform
