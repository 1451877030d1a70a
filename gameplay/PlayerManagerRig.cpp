// The rig: what the player finds at creation, the start of the walk, and the arm steps that the
// stretch, the punch, the finish and the bump share.
#include "gameplay/PlayerManager.h"

#include <glm/gtc/quaternion.hpp>

#include "platform/anim/Animator.h"
#include "platform/core/MathUtil.h"
#include "platform/core/Transform.h"
#include "platform/render/Renderer.h"
#include "platform/scene/ComponentRegistry.h"
#include "platform/spline/PathMesh.h"
#include "platform/spline/SplineFollower.h"
#include "platform/spline/SplineProjector.h"

namespace Punchrun {

using namespace Platform;

namespace {
// Length of the short piece (channel 1) whenever the game places it, as a fraction of the clip range.
constexpr double ShortPiece = 0.02283968;

int ColorProperty() {
    static const int id = Shader::PropertyToID("_Color");
    return id;
}

Renderer& ArmRenderer(const PathMesh& arm) {
    Renderer* renderer = arm.GetObject().GetComponent<Renderer>();
    if (!renderer) throw MissingReference("The arm " + arm.GetObject().Path() + " has no renderer");
    if (!renderer->material) throw MissingReference("The arm " + arm.GetObject().Path() + " has no material");
    return *renderer;
}
// Materials are shared, with the content cache too: painting the scene's one would tint every
// other user of it, and a level won mid-stretch would hand the next level a pulsed colour as its
// base. So each arm paints a copy of its own, made here once. An arm without a renderer is left
// for the first colour write to report.
void OwnMaterial(const PathMesh& arm) {
    Renderer* renderer = arm.GetObject().GetComponent<Renderer>();
    if (renderer && renderer->material) renderer->material = std::make_shared<Material>(*renderer->material);
}
}  // namespace

glm::vec4 PlayerManager::ArmColor(const PathMesh& arm) {
    return ArmRenderer(arm).material->GetColor(ColorProperty());
}

void PlayerManager::SetArmColor(PathMesh& arm, const glm::vec4& color) {
    ArmRenderer(arm).material->SetColor(ColorProperty(), color);
}

void PlayerManager::Created() {
    Instance = this;
    OwnMaterial(*rightArm);
    baseColor = ArmColor(*rightArm);
    rightArm->ColorKey(1).centerStart = 0.0;
    leftArm->ColorKey(1).centerStart = 0.0;
    OwnMaterial(*leftArm);
    // Both arms stay invisible until the first press.
    rightArm->SetClipRange(0.0, 0.0);
    leftArm->SetClipRange(0.0, 0.0);
    // Whatever the scene linked, the character's own follower is the one that walks.
    playerSplineFollower = GetObject().GetComponent<SplineFollower>();
    playerSplineFollower->follow = false;
    FindAnimator();
    SetAnimation(0);
    startPercent = static_cast<float>(playerSplineFollower->Percent());
}

void PlayerManager::StartGame() {
    playerSplineFollower->follow = true;
    SetAnimation(1);
}

const int32_t PlayerManager::Animation = Animator::StringToHash("Animation");

void PlayerManager::FindAnimator() {
    animator = GetObject().GetComponentInChildren<Animator>();
}

void PlayerManager::SetAnimation(int32_t state) {
    animator->SetInteger(Animation, state);
}

void PlayerManager::SetAnimatorEnabled(bool enabled) {
    animator->SetEnabled(enabled);
}

void PlayerManager::HeightFollow() {
    // The arm's cross-section rides at the projector's height, a little below it.
    rightArm->OffsetKey(0).offset = {0.0f, rightSP->GetTransform().Position().y - 0.08f};
    leftArm->OffsetKey(0).offset = {0.0f, leftSP->GetTransform().Position().y - 0.08f};
}

void PlayerManager::QuickArmReturn() {
    const float dt = Time().deltaTime;
    PathMesh& right = *rightArm;
    PathMesh& left = *leftArm;
    right.Channel(0).start += 5.0f * dt;
    left.Channel(0).start += 5.0f * dt;
    right.Channel(1).end += 5.0f * dt;
    right.Channel(1).start = right.Channel(1).end - ShortPiece;
    left.Channel(1).end += 5.0f * dt;
    left.Channel(1).start = left.Channel(1).end - ShortPiece;
    splineRotation -= 2.0f * dt;
    SpineTilt(0.0f);
    HeightFollow();
    left.SetClipRange(left.ClipFrom(), leftSP->Percent());
    right.SetClipRange(right.ClipFrom(), rightSP->Percent());
}

void PlayerManager::SpineTilt(float x) {
    Transform& spine = spineGameObject->GetTransform();
    // The z of the world rotation quaternion taken as degrees: the rig has always been tuned
    // with this value, not with the Euler z angle.
    const float z = spine.Rotation().z;
    spine.SetLocalRotation(Math::EulerToQuat({x, 0.0f, z}));
}

void PlayerManager::ArmRest() {
    leftMesh->GetTransform().SetLocalScale(glm::vec3(1.0f));
    rightMesh->GetTransform().SetLocalScale(glm::vec3(1.0f));
    rightArm->Channel(1).minScale = glm::vec3(0.0f);
    leftArm->Channel(1).minScale = glm::vec3(0.0f);
}

void RegisterPlayerManager() {
    ComponentRegistry::Register<PlayerManager>("PlayerManager");
}

}  // namespace Punchrun
