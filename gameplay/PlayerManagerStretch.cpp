// One frame of the stretch: the arms stay anchored at the press point while their other end
// moves on with the character; the spine tilts back, the arms pulse in size and colour, the walk
// slows and the camera shakes harder the longer the arms get.
#include <cmath>

#include "gameplay/CameraManager.h"
#include "gameplay/LevelManager.h"
#include "gameplay/PlayerManager.h"
#include "platform/audio/Audio.h"
#include "platform/core/MathUtil.h"
#include "platform/spline/PathMesh.h"
#include "platform/spline/SplineFollower.h"
#include "platform/spline/SplineProjector.h"

namespace Punchrun {

using namespace Platform;

namespace {
// World units of stretch at which the creak is at its highest and loudest.
constexpr float CreakFullStretch = 20.0f;

SplineFollower& EndFollower(const PathMesh& arm) {
    SplineFollower* follower = arm.EndFollower();
    if (!follower) throw MissingReference("The arm " + arm.GetObject().Path() + " has no end follower");
    return *follower;
}
}  // namespace

void PlayerManager::Stretch() {
    const float dt = Time().deltaTime;
    const float t = static_cast<float>(Time().time);
    LevelManager& level = *LevelManager::Instance;
    PathMesh& right = *rightArm;
    PathMesh& left = *leftArm;
    const float length = level.wayLength;

    if (splineRotation < 0.0f) splineRotation = 0.0f;
    value += 0.5f * dt;
    splineRotation += 0.5f * dt;
    // Two seconds of holding tilt the spine back to 60 degrees at most.
    SpineTilt(60.0f * Math::Clamp01(splineRotation));

    float span = static_cast<float>(right.ClipTo() - right.ClipFrom());
    CameraManager::Instance->SetCameraShake(length * span / 750.0f);
    // Held while this step runs (the press frame included), so the creak starts with the press
    // and stops with the release. Fully taut at twice the fast-pulse stretch below.
    Audio::Play(Sfx::StretchCreak, Math::Clamp01(length * span / CreakFullStretch));

    // value starts at −0.5: no colour for the first second, full colour key after three.
    right.ColorKey(1).centerStart = 0.7f * Math::Clamp01(value);
    left.ColorKey(1).centerStart = 0.7f * Math::Clamp01(value);
    // The hands collapse while the arms are out.
    leftMesh->GetTransform().SetLocalScale({0.5f, 0.0f, 0.0f});
    rightMesh->GetTransform().SetLocalScale({0.5f, 0.0f, 0.0f});

    // The clip start stays at the press point; the end follows the character, just ahead of it.
    const double ahead = static_cast<double>(0.0001f);
    right.SetClipRange(right.ClipFrom(), rightSP->Percent() + ahead);
    left.SetClipRange(left.ClipFrom(), leftSP->Percent() + ahead);
    EndFollower(right).SetPercent(right.ClipTo());
    EndFollower(left).SetPercent(left.ClipTo());
    HeightFollow();

    // Pulse: slow for a stretch under 10 world units, fast from there on. Negative half-waves
    // rest at the base colour and size 0.
    span = static_cast<float>(right.ClipTo() - right.ClipFrom());
    const float q = length * span / 500.0f;
    const float omega = q < 0.02f ? 5.0f : 30.0f;
    const float s = Math::Clamp01(std::sin(omega * t));
    right.SizeKey(3).size = 0.5f * s;
    left.SizeKey(3).size = 0.5f * s;
    const glm::vec4 pulse{Math::Lerp(baseColor.x, colorToChange.x, s),
                          Math::Lerp(baseColor.y, colorToChange.y, s),
                          Math::Lerp(baseColor.z, colorToChange.z, s), 1.0f};
    SetArmColor(right, pulse);
    SetArmColor(left, pulse);

    right.SizeKey(0).end += -0.02f * dt;
    left.SizeKey(0).end += -0.02f * dt;
    const float grip = 1.5f * Math::Clamp01(std::sin(5.0f * t));
    right.SizeKey(0).size = grip;
    left.SizeKey(0).size = grip;

    // The walk slows while holding, but never in the final phase.
    SplineFollower& walker = *playerSplineFollower;
    if (walker.followSpeed > 1.0f && level.levelState == LevelManager::LevelState::Playing) {
        // Per frame, not scaled by dt: the offset key has always crept at this rate.
        right.OffsetKey(0).start += walker.followSpeed * (-0.0005f);
        left.OffsetKey(0).start += walker.followSpeed * (-0.0005f);
        walker.followSpeed += -3.0f * dt;
    }
    if (walker.followSpeed <= 0.0f) walker.followSpeed = 0.0f;
}

}  // namespace Punchrun
