#pragma once
// A tween of an object's local scale to a uniform target over a duration.
//
//     ScaleTween::To(hand.GetTransform(), 0.1f, 0.8f).SetRealTime();
//
// The tween is a component on the object it scales, so it dies with that object (and pauses
// while the object is inactive). It starts from the scale the object has at its first step
// (frame step 6 after it is made), advances by the scaled frame time, or with SetRealTime by
// the unscaled time (it goes on while the time scale is 0), eases with DefaultEase unless
// SetEase says otherwise, lands exactly on the target, calls its completion callback and
// removes itself. Several tweens on one object run side by side; the one made last writes last.
#include <functional>
#include <glm/vec3.hpp>

#include "platform/core/Component.h"
#include "platform/core/Transform.h"
#include "platform/tween/Ease.h"

namespace Platform {

class World;

class ScaleTween : public Component {
public:
    ScaleTween() = default;
    ScaleTween(float target, float duration) : _target(target), _duration(duration) {}

    // Adds a tween to the transform's object and returns it for the settings below.
    static ScaleTween& To(Transform& transform, float target, float duration);

    ScaleTween& SetEase(Ease ease);
    ScaleTween& SetRealTime(bool realTime = true);
    ScaleTween& OnComplete(std::function<void()> done);

    float Target() const { return _target; }
    float Duration() const { return _duration; }
    float Elapsed() const { return _elapsed; }
    bool RealTime() const { return _realTime; }
    Ease GetEase() const { return _ease; }
    bool IsComplete() const { return _complete; }
    // Stops where it is (or, with complete, jumps to the target and calls the callback).
    void Kill(bool complete = false);

    void Enabled() override;
    void Disabled() override;
    void EngineStep(World& world);

private:
    void Finish();

    float _target = 1.0f;
    float _duration = 0.0f;
    Ease _ease = DefaultEase;
    bool _realTime = false;
    std::function<void()> _onComplete;
    bool _started = false;
    bool _complete = false;
    float _elapsed = 0.0f;
    glm::vec3 _from{1.0f};
};

}  // namespace Platform
