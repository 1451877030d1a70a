// One frame of the release and punch: the arms spring back from the press point, the fists shoot
// forward along the arm paths past the punch's reach, and come home. In the final phase the punch
// also holds at full reach for one second with the animator stopped, and its end wins the level.
#include <string>

#include "gameplay/LevelManager.h"
#include "gameplay/PlayerManager.h"
#include "platform/core/Host.h"
#include "platform/core/Log.h"
#include "platform/core/MathUtil.h"
#include "platform/spline/PathMesh.h"
#include "platform/spline/SplineFollower.h"
#include "platform/spline/SplineProjector.h"

namespace Punchrun {

using namespace Platform;
using State = LevelManager::LevelState;

namespace {
constexpr double ShortPiece = 0.02283968;

SplineFollower& EndFollower(const PathMesh& arm) {
    SplineFollower* follower = arm.EndFollower();
    if (!follower) throw MissingReference("The arm " + arm.GetObject().Path() + " has no end follower");
    return *follower;
}

// The shortest text that reads back as the same float: "2", "1.5", "0.3333333".
std::string FloatText(float value) {
    char buffer[32];
    return std::string(buffer, Host::ShortestFloat(buffer, buffer + sizeof buffer, value));
}

// Moves the short piece along the arm, keeping its length.
void MovePiece(PathMesh& arm, double by) {
    PathMeshChannel& piece = arm.Channel(1);
    piece.end += by;
    piece.start = piece.end - ShortPiece;
}
}  // namespace

void PlayerManager::UnStretch() {
    const float dt = Time().deltaTime;
    PathMesh& right = *rightArm;
    PathMesh& left = *leftArm;
    auto state = [] { return LevelManager::Instance->levelState; };

    if (splineRotation > 1.0f) splineRotation = 1.0f;

    // Spring back: the tube shortens from the press point and the short piece flies home.
    const PathMeshChannel& tube = right.Channel(0);
    if (tube.end - tube.start > 0.0 && backstretch) {
        if (state() == State::Playing) {
            Log::Info(FloatText(speedLevel));
            const float step = dt * speedLevel;
            right.Channel(0).start += step;
            left.Channel(0).start += step;
            MovePiece(right, step);
            MovePiece(left, step);
        }
        if (state() == State::Hitting) {
            const float step = 2.0f * dt;
            right.Channel(0).start += step;
            left.Channel(0).start += step;
            MovePiece(right, step);
            MovePiece(left, step);
        }
        splineRotation -= 2.0f * dt;
        // The tilt swings from the stretch tilt through 0 to the other side.
        if (state() == State::Playing) SpineTilt(-60.0f + 120.0f * Math::Clamp01(splineRotation));
        HeightFollow();
        left.SetClipRange(left.ClipFrom(), leftSP->Percent());
        right.SetClipRange(right.ClipFrom(), rightSP->Percent());
    } else {
        backstretch = false;
        right.ColorKey(1).centerStart = 0.0;
        left.ColorKey(1).centerStart = 0.0;
    }
    if (backstretch) return;

    // Punch out and return.
    if (splineRotation < 0.0f) splineRotation = 0.0f;
    splineRotation += 1.5f * dt;
    if (state() == State::Playing) SpineTilt(-60.0f + 60.0f * Math::Clamp01(splineRotation));
    right.Channel(0).start = 0.0;
    left.Channel(0).start = 0.0;
    for (PathMesh* arm : {&right, &left}) {
        arm->OffsetKey(0).centerStart = 0.0;
        arm->OffsetKey(0).centerEnd = 1.0;
    }
    HeightFollow();
    right.SetClipFrom(rightSP->Percent());
    left.SetClipFrom(leftSP->Percent());

    const double reach = static_cast<double>(stretchLevel);
    const float length = LevelManager::Instance->wayLength;
    if (right.ClipTo() <= reach) {
        if (state() == State::Playing) {
            // One whole arm path per second.
            right.SetClipTo(right.ClipTo() + dt);
            left.SetClipTo(left.ClipTo() + dt);
        }
        if (state() == State::Hitting) {
            // The final punch creeps, slower on long tracks, so the camera can follow it.
            if (length > 300.0f) {
                right.SetClipTo(right.ClipTo() + dt / 55.0f);
                left.SetClipTo(left.ClipTo() + dt / 55.0f);
            }
            if (length <= 300.0f) {
                right.SetClipTo(right.ClipTo() + dt / 30.0f);
                left.SetClipTo(left.ClipTo() + dt / 30.0f);
            }
        }
        for (PathMesh* arm : {&right, &left}) {
            arm->SizeKey(0).start = arm->Channel(0).start;
            arm->SizeKey(0).end = 1.0;
        }
        right.SizeKey(2).size = 2.0f * Math::Clamp01(static_cast<float>(right.Channel(0).end));
        left.SizeKey(2).size = 2.0f * Math::Clamp01(static_cast<float>(left.Channel(0).end));
    }

    // The end of the arm path is as far as a fist can go: there it counts as full reach.
    const bool fullReach = right.ClipTo() >= 1.0 || right.ClipTo() > reach;
    if (fullReach && state() == State::Hitting) {
        SetAnimatorEnabled(false);
        spineGameObject->GetTransform().SetLocalRotation(Math::EulerToQuat({0.0f, 0.0f, 0.0f}));
        LevelManager::Instance->inputState = LevelManager::InputState::Passive;
        time -= dt;
        if (time <= 2.0f) go = true;
    }
    if (!go) {
        EndFollower(right).SetPercent(right.ClipTo());
        EndFollower(left).SetPercent(left.ClipTo());
    }

    // In play the fist also turns back at the end of its path, or it would wait there for ever
    // with the input switched off.
    if ((fullReach && state() == State::Playing) || go) {
        SplineFollower& rightEnd = EndFollower(right);
        SplineFollower& leftEnd = EndFollower(left);
        if (leftEnd.Percent() >= leftSP->Percent()) {
            rightEnd.SetPercent(rightEnd.Percent() - dt / 10.0f);
            leftEnd.SetPercent(leftEnd.Percent() - dt / 10.0f);
        }
        right.SizeKey(2).size = 2.0f * Math::Clamp01(static_cast<float>(right.Channel(0).end));
        left.SizeKey(2).size = 2.0f * Math::Clamp01(static_cast<float>(left.Channel(0).end));
        // The key rides on the tube's tip.
        for (PathMesh* arm : {&right, &left}) {
            PathMeshSizeKey& tip = arm->SizeKey(2);
            tip.start = tip.end - 0.1;
            tip.end = arm->Channel(0).end;
        }
        if (state() == State::Playing) {
            MovePiece(right, -(dt * speedLevel));
            MovePiece(left, -(dt * speedLevel));
            right.Channel(0).end += -2.0f * dt;
            left.Channel(0).end += -2.0f * dt;
        }
        if (state() == State::Hitting) {
            MovePiece(right, dt * speedLevel * -5.0f);
            MovePiece(left, dt * speedLevel * -5.0f);
            right.Channel(0).end -= dt;
            left.Channel(0).end -= dt;
        }
        left.SetClipRange(leftSP->Percent(), left.ClipTo());
        right.SetClipRange(rightSP->Percent(), right.ClipTo());

        if (right.Channel(0).end <= 0.0) {
            ArmRest();
            LevelManager::Instance->inputState = LevelManager::InputState::Active;
            unstretch = false;
            backstretch = true;
            last = false;
            splineRotation = 0.0f;
            time = 3.0f;
            value = -0.5f;
            if (state() == State::Hitting) {
                SetAnimatorEnabled(true);
                SetAnimation(2);
                LevelManager::Instance->levelState = State::Finished;
            }
        }
    }
}

}  // namespace Punchrun
