/*
 * Runs a scale animation from registration to removal. Enabled joins the TweenSystem, whose step
 * calls EngineStep until the time is up or Kill ends it; _complete marks the end and makes later
 * steps and kills return early.
 */
#include "platform/tween/ScaleTween.h"

#include "platform/core/Object.h"
#include "platform/core/World.h"
#include "platform/tween/TweenSystem.h"

namespace Platform {

ScaleTween& ScaleTween::To(Transform& transform, float target, float duration) {
    return transform.GetObject().AddComponent<ScaleTween>(target, duration);
}

ScaleTween& ScaleTween::SetEase(Ease ease) {
    _ease = ease;
    return *this;
}

ScaleTween& ScaleTween::SetRealTime(bool realTime) {
    _realTime = realTime;
    return *this;
}

ScaleTween& ScaleTween::OnComplete(std::function<void()> done) {
    _onComplete = std::move(done);
    return *this;
}

void ScaleTween::Enabled() {
    // _elapsed and _from survive a disable, so a tween enabled again goes on from where it
    // stopped.
    if (!_complete) GetWorld().EnsureSystem<TweenSystem>(Slots::Tweens).Add(*this);
}

void ScaleTween::Disabled() {
    if (auto* s = GetWorld().GetSystem<TweenSystem>()) s->Remove(*this);
}

void ScaleTween::Kill(bool complete) {
    if (_complete) return;
    if (complete) {
        Finish();
        return;
    }
    _complete = true;
    if (auto* s = GetWorld().GetSystem<TweenSystem>()) s->Remove(*this);
    GetWorld().Destroy(*this);
}

void ScaleTween::EngineStep(World& world) {
    if (_complete) return;
    Transform& t = GetTransform();
    if (!_started) {
        _started = true;
        _from = t.LocalScale();
    }
    _elapsed += _realTime ? world.Time().unscaledDeltaTime : world.Time().deltaTime;
    // A hair of tolerance so that n frames of dt finish a duration of n × dt.
    if (!(_duration > 0.0f) || _elapsed >= _duration * (1.0f - 1e-6f)) {
        // A zero, negative or NaN duration ends here too, so the division below has a positive
        // divisor.
        Finish();
        return;
    }
    float k = Evaluate(_ease, _elapsed / _duration);
    // From 1 to 3, half the time with OutQuad gives k = 0.75 and a scale of 2.5.
    t.SetLocalScale(_from + (glm::vec3(_target) - _from) * k);
}

void ScaleTween::Finish() {
    // Set before the callback runs, so a Kill from inside it does nothing.
    _complete = true;
    GetTransform().SetLocalScale(glm::vec3(_target));
    if (auto* s = GetWorld().GetSystem<TweenSystem>()) s->Remove(*this);
    GetWorld().Destroy(*this);
    if (_onComplete) {
        // Moved to a local so the running function does not live in a tween its own code may
        // destroy.
        auto done = std::move(_onComplete);
        done();
    }
}

}  // namespace Platform
