#pragma once
// Plays clips on the objects below it, chosen by an integer parameter.
//
// Parameters are integers addressed by an id made from their name (StringToHash); a parameter
// that was never set reads 0. Each state names the value of `stateParameter` that selects it and
// the clip it plays. When the value changes to another state's, the new clip starts from its
// beginning and the bones blend from where they stand into it over crossFadeDuration seconds.
// A value that no state has leaves the current state playing (with one warning).
//
// Animators evaluate in frame step 6 (AnimatorSystem), after FrameStep and before
// LateFrameStep, so a LateFrameStep may override a bone for the frame. A disabled animator (or
// one on an inactive object) leaves the pose where it is, so physics can take over the bones;
// enabled again, it goes on from where it stopped.
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/anim/AnimationClip.h"
#include "platform/core/Component.h"
#include "platform/core/Transform.h"

namespace Platform {

struct AnimatorState {
    int value = 0;  // the value of the animator's stateParameter that selects this state
    std::shared_ptr<AnimationClip> clip;
    float speed = 1.0f;

    template <class V>
    void Reflect(V& v) {
        v("value", value);
        v("clip", clip);
        v("speed", speed);
    }
};

class Animator : public Component {
public:
    std::string stateParameter = "Animation";
    std::vector<AnimatorState> states;
    float crossFadeDuration = 0.25f;  // seconds; 0 switches at once
    float speed = 1.0f;               // scales every state's playback

    Animator() = default;
    // A copy takes the tuning fields only and starts from scratch on its own bones.
    Animator(const Animator& o)
        : Component(o),
          stateParameter(o.stateParameter),
          states(o.states),
          crossFadeDuration(o.crossFadeDuration),
          speed(o.speed) {}
    Animator& operator=(const Animator&) = delete;

    template <class V>
    void Reflect(V& v) {
        v("stateParameter", stateParameter);
        v("states", states);
        v("crossFadeDuration", crossFadeDuration);
        v("speed", speed);
    }

    // The id of a parameter name (32-bit FNV-1a): the same name always gives the same id.
    static int StringToHash(std::string_view name);

    void SetInteger(int id, int value);
    int GetInteger(int id) const;

    // The state playing (-1 before the first evaluation or when no state matches), its clip time
    // in seconds, and whether a cross-fade is under way.
    int CurrentState() const { return _state; }
    float CurrentTime() const { return _time; }
    bool IsInTransition() const { return _fadeDuration > 0.0f && _fadeElapsed < _fadeDuration; }

    // One step of playback: picks the state, advances its clip by dt × speeds, poses the bones.
    // With `samples` (the animator system's, cleared each step), a clip's keys sampled at a time
    // are shared with the other animators of the step playing it at the same time.
    void Evaluate(float dt, ClipSamples* samples = nullptr);
    // The same step without posing, for an animator that nothing near looks at: its clock moves
    // exactly as Evaluate would move it, so the next Evaluate poses the bones as if every step
    // had. It does nothing and returns false when this step would do more than move the clock
    // (the first state to enter, a state change, a cross-fade, a clip replaced): Evaluate then.
    bool AdvanceClock(float dt);

    void Created() override;
    void Disabled() override;
    std::string TypeName() const override { return "Animator"; }

private:
    struct Binding {
        Ref<Transform> bone;  // empty when the bone is not in the hierarchy
        glm::vec3 fromPosition{0.0f};
        glm::quat fromRotation{1.0f, 0.0f, 0.0f, 0.0f};
    };
    void Enter(int state);
    void Bind();
    void WarnOnce(const std::string& text);
    void Pose(const AnimationClip& clip, float t, float weight, ClipSamples* samples = nullptr);
    void CatchUp();

    std::vector<std::pair<int, int>> _parameters;  // (id, value), few enough to search in a row
    int _state = -1;
    float _time = 0.0f;  // seconds played in the current state
    float _fadeElapsed = 0.0f, _fadeDuration = 0.0f;
    bool _posePending = false;  // the clock moved on without the bones (AdvanceClock)
    std::vector<Binding> _bindings;  // one per track of the current clip
    const AnimationClip* _boundClip = nullptr;
    std::set<std::string> _warned;
};

}  // namespace Platform
