// The player's late frame step: reads the finger, starts a stretch on a press and the punch on a
// lift, runs the bump, stretch and punch steps, and carries the level across the finish line into
// the final phase and its forced last punch.
//
// It runs after every FrameStep and after the routines of the frame, so what the tutorial changed
// earlier in this frame is already visible here, and the level controller sees what this step
// changes in its FrameStep of the next frame.
#include <algorithm>

#include "gameplay/CameraManager.h"
#include "gameplay/FinalReach.h"
#include "gameplay/GameplayTags.h"
#include "gameplay/LevelManager.h"
#include "gameplay/PlayerManager.h"
#include "platform/audio/Audio.h"
#include "platform/input/Input.h"
#include "platform/spline/PathMesh.h"
#include "platform/spline/SplineFollower.h"
#include "platform/spline/SplinePositioner.h"
#include "platform/spline/SplineProjector.h"

namespace Punchrun {

using namespace Platform;
using State = LevelManager::LevelState;

namespace {
constexpr double ShortPiece = 0.02283968;
// Where the tube begins after a press: it overlaps the short piece's end a little.
constexpr double TubeStart = 0.01765952;
}  // namespace

void PlayerManager::LateFrameStep() {
    if (LevelManager::Instance->levelState == State::Playing) PlayingStep();
    // Read again: crossing the finish line in the playing step starts the final phase at once.
    if (LevelManager::Instance->levelState == State::Hitting) HittingStep();
}

void PlayerManager::PlayingStep() {
    LevelManager& level = *LevelManager::Instance;
    // A debugging shortcut: jump close to the end of the track.
    if (Input::GetKeyDown(KeyCode::R)) playerSplineFollower->SetPercent(0.8);
    CameraManager::Instance->SetCamOffset();

    if (Input::GetMouseButtonDown(0) && !stretch && level.inputState == LevelManager::InputState::Active) {
        playerSplineFollower->followSpeed = 10.0f;
        PressSetUp();
        stretch = true;
    }
    if (Input::GetMouseButtonUp(0) && stretch) PlayingRelease();

    // Each flag is read just before its step: a bump's first frame clears `stretch`.
    if (bumped) Bumped();
    if (stretch) Stretch();
    if (unstretch) UnStretch();

    if (playerSplineFollower->Percent() >= level.finishLine->Percent()) Finish();
}

void PlayerManager::HittingStep() {
    LevelManager& level = *LevelManager::Instance;
    CameraManager::Instance->SetCamOffset();

    if (Input::GetMouseButtonDown(0) && !stretch && level.inputState == LevelManager::InputState::Active) {
        backstretch = true;
        playerSplineFollower->followSpeed = 3.5f;
        PressSetUp();
        stretch = true;
    }
    // Once the last-stretch mark is passed the final release is forced every frame, finger or not.
    if ((Input::GetMouseButtonUp(0) && stretch) || last) FinalRelease();

    if (stretch) Stretch();
    if (unstretch) UnStretch();

    if (playerSplineFollower->Percent() >= level.lastStretch->Percent() && once) {
        level.holdCanvas->SetActive(false);
        CameraManager::Instance->punchFollowCam->priority = 20;
        playerSplineFollower->follow = false;
        level.inputState = LevelManager::InputState::Passive;
        splineRotation = 0.0f;
        last = true;
        once = false;
    }
}

void PlayerManager::PressSetUp() {
    PathMesh& right = *rightArm;
    PathMesh& left = *leftArm;
    for (PathMesh* arm : {&right, &left}) {
        PathMeshChannel& piece = arm->Channel(1);
        piece.minScale = glm::vec3(1.5f);
        piece.end = ShortPiece;
        piece.start = 0.0;
    }
    right.ColorKey(1).centerStart = 0.0;
    left.ColorKey(1).centerStart = 0.0;
    for (PathMesh* arm : {&right, &left}) {
        arm->SizeKey(0).start = 0.0;
        arm->SizeKey(0).end = 0.1;
    }
    right.SizeKey(2).size = 0.0f;
    left.SizeKey(2).size = 0.0f;
    right.Channel(0).start = TubeStart;
    left.Channel(0).start = TubeStart;
    right.Channel(0).end = 1.0;
    left.Channel(0).end = 1.0;
    right.GetObject().SetActive(true);
    left.GetObject().SetActive(true);
    // Empty, at the character's place on each arm path: the press point.
    right.SetClipRange(rightSP->Percent(), rightSP->Percent());
    left.SetClipRange(leftSP->Percent(), leftSP->Percent());
    right.OffsetKey(0).start = 0.5;
    left.OffsetKey(0).start = 0.5;
    for (PathMesh* arm : {&right, &left}) {
        arm->OffsetKey(0).centerStart = 1.0;
        arm->OffsetKey(0).centerEnd = 1.0;
    }
    right.OffsetKey(0).offset = {0.0f, 1.72f};
    left.OffsetKey(0).offset = {0.0f, 1.72f};
}

void PlayerManager::PlayingRelease() {
    LevelManager& level = *LevelManager::Instance;
    SetArmColor(*leftArm, baseColor);
    SetArmColor(*rightArm, baseColor);
    // In the tutorial the lift does not end the stretch: the tutorial ends it and sets the punch.
    if (!tutorial) {
        stretch = false;
        unstretch = true;
        Audio::Play(Sfx::Punch);
    }
    level.inputState = LevelManager::InputState::Passive;

    const PunchNumbers punch = PlayingPunch();
    speedLevel = punch.speedLevel;
    if (!tutorial) {
        boostLevel = punch.boostLevel;
        stretchLevel = punch.stretchLevel;
    }
    leftArm->SizeKey(0).size = 1.0f;
    rightArm->SizeKey(0).size = 1.0f;
    rightArm->SizeKey(1).size = -0.5f;
    leftArm->SizeKey(1).size = -0.5f;
    playerSplineFollower->followSpeed = 6.5f;
    CameraManager::Instance->SetCameraShake(0.0f);
}

PlayerManager::PunchNumbers PlayerManager::PlayingPunch() const {
    const LevelManager& level = *LevelManager::Instance;
    PunchNumbers n;
    // L × span: the stretch in world units, as if the arm path were as long as the track.
    const float span = static_cast<float>(rightArm->ClipTo() - rightArm->ClipFrom());
    const float length = level.wayLength;
    const float a = length * span * 0.5f;
    n.speedLevel = a < 1.0f ? 1.5f : a;
    const float b = length * span / 300.0f;
    n.boostLevel = b <= 0.008f ? 0.02f : b;
    const float p = static_cast<float>(rightSP->Percent());
    n.stretchLevel = level.WayLengthToPercent(level.PercentToWayLength(p) + n.boostLevel * 350.0f);
    return n;
}

PlayerManager::PunchNumbers PlayerManager::FinalPunch() const {
    const LevelManager& level = *LevelManager::Instance;
    PunchNumbers n;
    const float span = static_cast<float>(rightArm->ClipTo() - rightArm->ClipFrom());
    const float a = level.wayLength * span;
    // No lower bound here: a forced punch without a stretch returns its short piece not at all,
    // and ends by the tube's own shortening.
    n.speedLevel = a / 10.0f;
    n.boostLevel = FinalReach::Boost(a);
    // Here the boost is a share of the arm path, not a distance.
    n.stretchLevel = static_cast<float>(rightSP->Percent() + static_cast<double>(n.boostLevel));
    return n;
}

void PlayerManager::FinalRelease() {
    LevelManager& level = *LevelManager::Instance;
    CameraManager& cameras = *CameraManager::Instance;
    // Past the last-stretch mark this runs every frame; only the throw itself whooshes: a
    // stretch let go, or the forced punch when the arms were at rest.
    if (stretch || !unstretch) Audio::Play(Sfx::Punch);
    SetArmColor(*leftArm, baseColor);
    SetArmColor(*rightArm, baseColor);
    stretch = false;
    unstretch = true;
    level.inputState = LevelManager::InputState::Passive;

    const PunchNumbers punch = FinalPunch();
    speedLevel = punch.speedLevel;
    boostLevel = punch.boostLevel;
    stretchLevel = punch.stretchLevel;

    leftArm->SizeKey(0).size = 1.0f;
    rightArm->SizeKey(0).size = 1.0f;
    rightArm->SizeKey(1).size = -0.5f;
    leftArm->SizeKey(1).size = -0.5f;
    playerSplineFollower->followSpeed = 6.5f;
    cameras.SetCameraShake(0.0f);
    level.holdCanvas->SetActive(false);
    cameras.punchFollowCam->priority = 20;
    playerSplineFollower->follow = false;
    splineRotation = 0.0f;
}

void PlayerManager::Finish() {
    LevelManager& level = *LevelManager::Instance;
    PathMesh& right = *rightArm;
    PathMesh& left = *leftArm;
    if (tutorial) {
        CameraManager::Instance->hitCam->priority = 50;
        playerSplineFollower->follow = false;
    } else {
        // Whatever the arms were doing, they are cleared at once.
        playerSplineFollower->follow = false;
        level.inputState = LevelManager::InputState::Passive;
        stretch = false;
        right.SetClipRange(rightSP->Percent(), rightSP->Percent());
        left.SetClipRange(leftSP->Percent(), leftSP->Percent());
        right.Channel(1).minScale = glm::vec3(0.0f);
        left.Channel(1).minScale = glm::vec3(0.0f);
        right.Channel(0).end = 0.0;
        right.Channel(0).start = 0.0;
        left.Channel(0).end = 0.0;
        left.Channel(0).start = 0.0;
        for (PathMesh* arm : {&right, &left}) {
            arm->SizeKey(2).start = 0.9;
            arm->SizeKey(2).end = 1.0;
        }
        level.inputState = LevelManager::InputState::Active;
        unstretch = false;
        backstretch = true;
        last = false;
        splineRotation = 0.0f;
        time = 3.0f;
        value = -0.5f;
    }

    // In the tutorial the finish repeats every frame, pulling the arms in, until the tube is empty.
    const PathMeshChannel& tube = right.Channel(0);
    if (tube.end - tube.start > 0.0 && backstretch) {
        QuickArmReturn();
        return;
    }
    backstretch = false;
    right.ColorKey(1).centerStart = 0.0;
    left.ColorKey(1).centerStart = 0.0;
    ArmRest();
    // Reached once per level: the state changes below end the calls to Finish.
    Audio::Play(Sfx::Finish);
    if (tutorial) {
        level.levelState = State::Finished;
        SetAnimation(2);
    } else {
        // From now on the right arm's contacts no longer count as a punching arm's.
        right.GetObject().SetTag(std::string(Tags::Untagged));
        playerSplineFollower->follow = true;
        playerSplineFollower->followSpeed = 1.0f;
        CameraManager::Instance->hitCam->priority = 11;
        level.levelState = State::Hitting;
        level.holdCanvas->SetActive(true);
        level.progressCanvas->SetActive(false);
        level.inputState = LevelManager::InputState::Active;
    }
}

}  // namespace Punchrun
