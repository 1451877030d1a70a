#pragma once
// Frame step 6 (Slots::Animators): evaluates every active, enabled animator with the frame's
// scaled delta time, in the order they were created. Animators register themselves in Created.
//
// Resting far away: once the game names foci (SetFoci: the player, its fists), an animator
// further than the radius from all of them only moves its clock (Animator::AdvanceClock) and
// leaves its bones where they are, so a long level does not pose every enemy and coin along it
// every frame. Coming near, it poses them at the time it would have reached anyway. The game
// picks a radius beyond anything that looks at bones: the physics world's wake radius, the fog.
#include <glm/vec3.hpp>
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

    // No foci (the default): every animator poses every frame.
    void SetFoci(std::vector<const Transform*> foci, float radius);
    // Animators that only moved their clocks in the last step.
    size_t Resting() const { return _resting; }

    void Step(World& world) override;
    void ObjectsDestroyed(World& world) override;

private:
    bool NearAFocus(const Animator& animator) const;

    std::vector<Ref<Animator>> _animators;
    std::vector<Ref<const Transform>> _foci;
    std::vector<glm::vec3> _fociAt;  // where the foci stand in this step
    float _radius2 = 0.0f;
    size_t _resting = 0;
    ClipSamples _samples;  // the clips sampled in this step, by clip and time
};

}  // namespace Platform
