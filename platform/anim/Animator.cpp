/*
 * Plays the clip of the state whose value matches an integer parameter. Evaluate picks the state,
 * moves the clock and writes the sampled tracks to the bones, blending from the pose captured on
 * entry while a fade runs. AdvanceClock is the cheap alternative that moves only the clock and
 * marks the pose as pending. CatchUp writes that pending pose before anything may depend on the
 * bones. `_bindings` runs parallel to the tracks of `_boundClip`, and Pose relies on that.
 */
#include "platform/anim/Animator.h"

#include <algorithm>

#include "platform/anim/AnimatorSystem.h"
#include "platform/core/Log.h"
#include "platform/core/Object.h"
#include "platform/io/Assets.h"

namespace Platform {

// 32-bit FNV-1a over the bytes; the product wraps modulo 2^32. Reading them as unsigned char keeps
// bytes above 127 from sign-extending. The id may be negative, and names with equal hashes would
// share one parameter.
int Animator::StringToHash(std::string_view name) {
    uint32_t h = 2166136261u;
    for (unsigned char c : name) {
        h ^= c;
        h *= 16777619u;
    }
    return static_cast<int>(h);
}

void Animator::SetInteger(int id, int value) {
    for (auto& [key, v] : _parameters)
        if (key == id) {
            v = value;
            return;
        }
    _parameters.emplace_back(id, value);
}

int Animator::GetInteger(int id) const {
    for (const auto& [key, v] : _parameters)
        if (key == id) return v;
    // A parameter that was never set reads as 0, so a state with value 0 is chosen by default.
    return 0;
}

void Animator::Created() {
    AnimatorSystem::Of(GetWorld()).Register(*this);
}

void Animator::WarnOnce(const std::string& text) {
    // The text itself is the key, so the same problem with another value or bone is logged again.
    if (_warned.insert(text).second) Log::Warning(text, &GetObject());
}

void Animator::Enter(int state) {
    const bool first = _state < 0;
    _state = state;
    _time = 0.0f;
    // Must come before the capture loop below, since it rebuilds the bindings that hold the
    // starting pose.
    Bind();
    // Blend from the pose the bones have now; the very first state starts without a blend.
    _fadeElapsed = 0.0f;
    _fadeDuration = first ? 0.0f : std::max(crossFadeDuration, 0.0f);
    for (Binding& b : _bindings)
        if (Transform* t = b.bone.TryGet()) {
            b.fromPosition = t->LocalPosition();
            b.fromRotation = t->LocalRotation();
        }
}

void Animator::Bind() {
    const AnimationClip* clip = states[_state].clip.get();
    _boundClip = clip;
    _bindings.clear();
    if (!clip) return;
    // One entry per track, even when its bone is not found: that entry stays empty and Pose skips
    // it, which keeps the indices aligned.
    _bindings.resize(clip->tracks.size());
    for (size_t i = 0; i < clip->tracks.size(); ++i) {
        const std::string& bone = clip->tracks[i].bone;
        Transform* t = bone.empty() ? &GetTransform() : GetTransform().Find(bone);
        if (t) {
            _bindings[i].bone = Ref<Transform>(t);
        } else {
            std::string clipName = clip->name.empty() ? AssetDetail::PathOf(clip) : clip->name;
            WarnOnce("Animator on '" + GetObject().Path() + "': clip '" + clipName + "' moves '" + bone +
                     "', which is not in its hierarchy");
        }
    }
}

// Returns false, with nothing changed, when a full Evaluate is needed: no state entered yet, a
// parameter that no longer matches, a replaced clip or a running fade.
bool Animator::AdvanceClock(float dt) {
    if (states.empty()) return true;  // Evaluate does nothing either
    if (_state < 0 || states[_state].value != GetInteger(StringToHash(stateParameter))) return false;
    if (states[_state].clip.get() != _boundClip || IsInTransition()) return false;
    _time += dt * speed * states[_state].speed;
    _posePending = true;
    return true;
}

void Animator::CatchUp() {
    if (!_posePending) return;
    // Resting left the bones behind the clock: the pose the last step would have left (a state
    // entered now blends from it, physics taking over the bones starts from it), at full weight:
    // resting never spans a fade.
    _posePending = false;
    if (_boundClip) Pose(*_boundClip, _boundClip->WrapTime(_time), 1.0f);
}

void Animator::Disabled() {
    CatchUp();
}

void Animator::Evaluate(float dt, ClipSamples* samples) {
    if (states.empty()) return;
    // Comes first because Enter may capture the bones as the start of a fade, and they must not
    // lag behind the clock.
    CatchUp();
    const int value = GetInteger(StringToHash(stateParameter));
    if (_state < 0 || states[_state].value != value) {
        // If several states share a value, the first in the list wins.
        auto it = std::find_if(states.begin(), states.end(),
                               [&](const AnimatorState& s) { return s.value == value; });
        if (it != states.end()) {
            Enter(static_cast<int>(it - states.begin()));
        } else {
            WarnOnce("Animator on '" + GetObject().Path() + "': no state for " + stateParameter + " = " +
                     std::to_string(value));
            // With no matching state the current one plays on; before any state was entered there
            // is nothing to play.
            if (_state < 0) return;
            _time += dt * speed * states[_state].speed;
        }
    } else {
        _time += dt * speed * states[_state].speed;
    }
    const AnimationClip* clip = states[_state].clip.get();
    if (!clip) return;
    if (clip != _boundClip) Bind();  // the state's clip was replaced

    const float t = clip->WrapTime(_time);
    float weight = 1.0f;
    if (IsInTransition()) {
        _fadeElapsed += dt;
        // With a fade of 0.2 s and steps of 0.05 s the weights run 0.25, 0.5, 0.75, 1; the step
        // that enters the state already counts.
        weight = std::min(_fadeElapsed / _fadeDuration, 1.0f);
    }
    Pose(*clip, t, weight, samples);
}

void Animator::Pose(const AnimationClip& clip, float t, float weight, ClipSamples* samples) {
    // Null when no cache was given or it is full for this step; each track is then sampled
    // directly, with the same values.
    const ClipSamples::Pose* shared = samples ? samples->At(clip, t) : nullptr;
    for (size_t i = 0; i < _bindings.size(); ++i) {
        Transform* bone = _bindings[i].bone.TryGet();
        if (!bone) continue;
        const BoneTrack& track = clip.tracks[i];
        if (!track.positions.empty()) {
            glm::vec3 p = shared ? shared->positions[i] : track.SamplePosition(t);
            bone->SetLocalPosition(weight < 1.0f ? glm::mix(_bindings[i].fromPosition, p, weight) : p);
        }
        if (!track.rotations.empty()) {
            glm::quat q = shared ? shared->rotations[i] : track.SampleRotation(t);
            if (weight < 1.0f) {
                glm::quat from = _bindings[i].fromRotation;
                if (glm::dot(from, q) < 0.0f) q = -q;
                q = glm::slerp(from, q, weight);
            }
            bone->SetLocalRotation(q);
        }
    }
}

}  // namespace Platform
