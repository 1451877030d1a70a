#pragma once
// The player character: the follower that carries it along the track, the two rubber arms (a
// mesh along a path of its own each, shown only over its clip range), the projectors that say
// where the character stands on each arm path, the hands, the spine that the arms tilt and the
// animator. Its late frame step drives the whole run: press → stretch, lift → punch, bumps, the
// finish line and the final punch.
//
// Arms are always handled right first, then left; the right arm alone decides the punch's
// numbers, the stretch shake and every phase test. Percents along paths are doubles; the
// gameplay numbers are floats, so the conversions below happen where the game always did them.
//
// Created reads the character's follower, its animator and the arms' materials, so the component
// is made with the rest of the character in one creation batch (as scene loads do) or after it.
#include <cstdint>
#include <glm/vec4.hpp>

#include "platform/core/Component.h"
#include "platform/core/Object.h"
#include "platform/core/Ref.h"

namespace Platform {
class Animator;
class PathMesh;
class SplineFollower;
class SplineProjector;
}  // namespace Platform

namespace Punchrun {

class PlayerManager : public Platform::Component {
public:
    // The scene singleton, set at Created; a Ref, so it reads as dead once the level is gone.
    static inline Platform::Ref<PlayerManager> Instance;

    Platform::Ref<Platform::SplineFollower> playerSplineFollower;  // found at Created on this object
    Platform::Ref<Platform::SplineProjector> rightSP;  // scene: the character on the right arm path
    Platform::Ref<Platform::SplineProjector> leftSP;   // scene: the same for the left arm
    Platform::Ref<Platform::PathMesh> rightArm;        // scene
    Platform::Ref<Platform::PathMesh> leftArm;         // scene
    Platform::Ref<Platform::Object> leftMesh;          // scene: left hand, collapsed while stretching
    Platform::Ref<Platform::Object> rightMesh;         // scene: right hand
    Platform::Ref<Platform::Object> spineGameObject;   // scene: tilted by the arms' motion
    Platform::Ref<Platform::Animator> animator;        // found at Created in the hierarchy

    bool stretch = false;     // the finger holds and the arms are pulled back
    bool unstretch = false;   // a release and punch is under way
    bool backstretch = true;  // in a release: still springing back; true at rest (ready)
    bool bumped = false;      // set by the body's contact, cleared when the bump is over
    bool tutorial = false;    // set by the tutorial: a lift does not end the stretch there

    // last, once, go, time, value, oldPercent, splineRotation and baseColor are the component's
    // own state of the punch and the bump: only it writes them. They are public so that tests
    // (and a debugging overlay) can read them.
    bool last = false;  // the final punch is forced
    bool once = true;   // the last-stretch mark has not been passed yet
    bool go = false;    // the final punch has been held at full reach long enough

    float speedLevel = 0.0f;  // spring-back and return speed, clip ranges per second; set at each release

    float time = 3.0f;            // countdown: 3 at rest; runs down in a bump and in the final hold
    float value = -0.5f;          // stretch colour ramp, grows 0.5 per second while stretching
    float oldPercent = 0.0f;      // track percent where the current bump began
    float splineRotation = 0.0f;  // the spine's tilt control

    float boostLevel = 0.0f;    // the punch's extra reach; set at each release
    float stretchLevel = 0.0f;  // arm percent the punch must pass before it comes back
    float startPercent = 0.0f;  // the character's track percent at Created (the progress bar's zero)

    glm::vec4 baseColor{0.0f};      // internal: the arms' own colour, read at Created
    glm::vec4 colorToChange{0.0f};  // scene: what the arms pulse towards while stretching

    // The animator's id of its integer parameter "Animation": 0 waiting, 1 walking, 2 finished.
    static const int32_t Animation;

    void Created() override;
    void LateFrameStep() override;

    // The numbers a lift would give the punch now, from the arms' present stretch: the playing
    // release's and the final release's. The releases take exactly these, so whatever shows the
    // reach before the lift (ReachMarker) shows the punch that follows.
    struct PunchNumbers {
        float speedLevel = 0.0f;
        float boostLevel = 0.0f;
        float stretchLevel = 0.0f;
    };
    PunchNumbers PlayingPunch() const;
    PunchNumbers FinalPunch() const;

    // The start tap: the character starts walking.
    void StartGame();
    // One frame of the reaction to running into an enemy or a glass box with the body.
    void Bumped();

    template <class V>
    void Reflect(V& v) {
        v("rightSP", rightSP);
        v("leftSP", leftSP);
        v("rightArm", rightArm);
        v("leftArm", leftArm);
        v("leftMesh", leftMesh);
        v("rightMesh", rightMesh);
        v("spineGameObject", spineGameObject);
        v("colorToChange", colorToChange);
    }

private:
    // Frame control.
    void PlayingStep();
    void HittingStep();
    void PressSetUp();
    void PlayingRelease();
    void FinalRelease();
    void Finish();

    // One frame of the stretch while the finger holds, and of the release and punch.
    void Stretch();
    void UnStretch();

    // Steps several phases share.
    void HeightFollow();
    void QuickArmReturn();
    void SpineTilt(float x);
    void ArmRest();

    // The animator's parameter "Animation" and its on/off switch.
    void FindAnimator();
    void SetAnimation(int32_t state);
    void SetAnimatorEnabled(bool enabled);

    // The material colour of an arm's renderer.
    static glm::vec4 ArmColor(const Platform::PathMesh& arm);
    static void SetArmColor(Platform::PathMesh& arm, const glm::vec4& color);
};

// Makes PlayerManager known to scene files.
void RegisterPlayerManager();

}  // namespace Punchrun
