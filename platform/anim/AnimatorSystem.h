#pragma once
// Frame step 6 (Slots::Animators): evaluates every active, enabled animator with the frame's
// scaled delta time, in the order they were created. Animators register themselves in Created.
#include <vector>

#include "platform/anim/Animator.h"
#include "platform/core/World.h"

namespace Platform {

class AnimatorSystem : public EngineSystem {
public:
    AnimatorSystem();

    // The world's animator system, added at Slots::Animators on first use.
    static AnimatorSystem& Of(World& world);

    void Register(Animator& animator) { _animators.push_back(Ref<Animator>(animator)); }
    size_t Count() const { return _animators.size(); }

    void Step(World& world) override;
    void ObjectsDestroyed(World& world) override;

private:
    std::vector<Ref<Animator>> _animators;
};

}  // namespace Platform
