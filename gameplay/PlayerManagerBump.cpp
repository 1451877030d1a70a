// The reaction to running into an enemy or a glass box with the body, one frame at a time: the
// character stops, stretched arms snap back quickly, it is pushed back along the track by 0.045
// of the track, and then walks on at 6.5 with the finger taken again.
#include "gameplay/CameraManager.h"
#include "gameplay/LevelManager.h"
#include "gameplay/PlayerManager.h"
#include "platform/spline/PathMesh.h"
#include "platform/spline/SplineFollower.h"

namespace Punchrun {

using namespace Platform;

void PlayerManager::Bumped() {
    const float dt = Time().deltaTime;
    SplineFollower& walker = *playerSplineFollower;

    if (time >= 3.0f) {
        // First frame of the bump.
        walker.follow = false;
        oldPercent = static_cast<float>(walker.Percent());
        LevelManager::Instance->inputState = LevelManager::InputState::Passive;
        stretch = false;
    }
    time -= dt;
    // The shake the contact started lasts half a second.
    if (time <= 2.5f) CameraManager::Instance->SetCameraShake(0.0f);
    if (splineRotation > 1.0f) splineRotation = 1.0f;

    PathMesh& right = *rightArm;
    const PathMeshChannel& tube = right.Channel(0);
    // A clip end of exactly 0 means the arms have never been shown (no press yet this level).
    if (tube.end - tube.start > 0.0 && backstretch && right.ClipTo() != 0.0) {
        QuickArmReturn();
        return;
    }
    backstretch = false;
    right.ColorKey(1).centerStart = 0.0;
    leftArm->ColorKey(1).centerStart = 0.0;
    ArmRest();

    // Pushed back at 0.09 of the track per second until 0.045 behind where the bump began. The
    // follower never goes below percent 0, so standing at the track start ends the push-back too;
    // otherwise a bump near the start would push for ever with the input switched off.
    const double until = static_cast<double>(oldPercent - 0.045f);
    if (walker.Percent() >= until && walker.Percent() > 0.0) {
        walker.SetPercent(walker.Percent() + dt * (-0.09f));
        return;
    }
    bumped = false;
    CameraManager::Instance->SetCameraShake(0.0f);
    walker.followSpeed = 6.5f;
    walker.follow = true;
    LevelManager::Instance->inputState = LevelManager::InputState::Active;
    time = 3.0f;
    backstretch = true;
}

}  // namespace Punchrun
