#pragma once
// Frame step 6 (Slots::Tweens): advances every running tween, in the order they were made.
#include <vector>

#include "platform/core/Ref.h"
#include "platform/core/World.h"

namespace Platform {

class ScaleTween;

class TweenSystem : public EngineSystem {
public:
    void Add(ScaleTween& tween);
    void Remove(ScaleTween& tween);
    // Tweens registered and not yet gone.
    size_t Count() const;

    void Step(World& world) override;
    void ObjectsDestroyed(World&) override;

private:
    std::vector<Ref<ScaleTween>> _tweens;
};

}  // namespace Platform
