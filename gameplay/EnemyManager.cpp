#include "gameplay/EnemyManager.h"

#include <algorithm>
#include <string>

#include "gameplay/GameplayTags.h"
#include "gameplay/LevelManager.h"
#include "platform/audio/Audio.h"
#include "platform/anim/Animator.h"
#include "platform/core/MathUtil.h"
#include "platform/core/World.h"
#include "platform/input/Input.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Rigidbody.h"
#include "platform/ui/Text.h"

namespace Punchrun {

void EnemyManager::Created() {
    rigidBodies.clear();
    for (Platform::Rigidbody* body : GetObject().GetComponentsInChildren<Platform::Rigidbody>())
        rigidBodies.emplace_back(body);
    // Only the enemy's own animator: the one that poses its ragdoll. Whatever a scene put in the
    // field is replaced, even by nothing.
    animator = GetObject().GetComponent<Platform::Animator>();
    colliders.clear();
    for (Platform::Collider* c : GetObject().GetComponentsInChildren<Platform::Collider>())
        colliders.emplace_back(c);
    // The ragdoll stays inert while the enemy stands; the parts tagged as the enemy itself keep
    // their physics so that punches find it.
    for (auto& body : rigidBodies)
        if (!body->GetObject().CompareTag(Tags::Enemy)) body->isKinematic = true;
    for (auto& c : colliders)
        if (!c->GetObject().CompareTag(Tags::Enemy)) c->SetEnabled(false);
}

void EnemyManager::FrameStep() {
    // A keyboard shortcut for trying out ragdolls: knocks every enemy over while held.
    if (Platform::Input::GetKey(Platform::KeyCode::A)) Hit();
    if (final) Final();
}

void EnemyManager::Hit() {
    const LevelManager& level = *LevelManager::Instance;
    for (auto& body : rigidBodies) {
        if (body->GetObject().CompareTag(Tags::Enemy)) continue;
        body->isKinematic = false;
        if (level.levelState == LevelManager::LevelState::Hitting) {
            // Final enemies fly off to alternate sides as the multiplier counts up.
            const Platform::Object& centre = level.multiply % 2 != 0 ? *explodePosLeft : *explodePosRight;
            body->AddExplosionForce(ExplosionStrength, centre.GetTransform().Position(), ExplosionRadius,
                                    ExplosionUpwards, Platform::ForceMode::Impulse);
        }
    }
    for (auto& c : colliders)
        if (!c->GetObject().CompareTag(Tags::Enemy)) c->SetEnabled(true);
    if (rigidBodies.empty()) throw Platform::MissingReference("The enemy has no rigid body");
    rigidBodies.front()->ClearConstraints();
    // The animation would keep posing the limbs; off, the ragdoll falls where it stood.
    animator->SetEnabled(false);
    hit = true;
}

void EnemyManager::Final() {
    const LevelManager& level = *LevelManager::Instance;
    if (once) {
        Platform::Object& label = GetWorld().Instantiate(*level.xObject);
        label.GetTransform().SetPositionAndRotation(GetTransform().Position(),
                                                    Platform::Math::EulerToQuat({90.0f, 0.0f, 0.0f}));
        label.SetActive(true);
        obj = label;
        Platform::Text* text = label.GetComponentInChildren<Platform::Text>();
        if (!text) throw Platform::MissingReference("The multiplier label has no text");
        // The multiplier already counts this enemy.
        text->text = "X " + std::to_string(level.multiply);
        // Each label a note higher: "X 2" is the first step.
        Platform::Audio::PlayStep(Platform::Sfx::Multiplier, std::max(0, level.multiply - 2));
        once = false;
    }
    Platform::Transform& t = obj->GetTransform();
    glm::vec3 p = t.Position();
    const float s = Platform::Math::Clamp01(2.0f * Time().deltaTime);
    p.y = p.y + (LabelHeight - p.y) * s;
    t.SetPosition(p);
    Platform::Text* text = obj->GetComponentInChildren<Platform::Text>();
    if (!text) throw Platform::MissingReference("The multiplier label has no text");
    text->color = glm::vec4(1.0f, 1.0f, 1.0f, text->color.w - 0.5f * Time().deltaTime);
}

}  // namespace Punchrun
