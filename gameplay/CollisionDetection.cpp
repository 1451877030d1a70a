/*
 * Turns the start of a contact into game effects by comparing the tag of this component's object
 * with the tag of the object it touched. Each matching rule gives its feedback at once (haptics,
 * sound, a particle copy or a camera shake) and then passes the result on: coins go to the level
 * as a flight, while enemies, money bags, glass boxes and the player get a call or a flag that
 * their own components act on. The scene singletons for camera, level and player must exist before
 * the first contact.
 */
#include "gameplay/CollisionDetection.h"

#include "gameplay/CameraManager.h"
#include "gameplay/CoinInTheGlass.h"
#include "gameplay/EnemyManager.h"
#include "gameplay/GameplayTags.h"
#include "gameplay/LevelManager.h"
#include "gameplay/MoneybagHandler.h"
#include "gameplay/PlayerManager.h"
#include "platform/audio/Audio.h"
#include "platform/core/World.h"
#include "platform/haptics/Haptics.h"
#include "platform/physics/BoxCollider.h"
#include "platform/render/SkinnedMeshRenderer.h"
#include "platform/spline/SplineFollower.h"

namespace Punchrun {

namespace {
constexpr float BumpShake = 0.15f;
}  // namespace

void CollisionDetection::ContactBegan(const Platform::Contact& contact) {
    // Each rule is tested on its own; a destroy takes effect at the end of the frame, so later
    // rules still see the touched object.
    const Platform::Object& self = GetObject();
    const bool byBody = self.CompareTag(Tags::Player);
    const bool byArm = self.CompareTag(Tags::PlayerArm);

    if (contact.other->CompareTag(Tags::Coin) && byBody) StartCoinFlight(1, *contact.other);

    if (contact.other->CompareTag(Tags::Enemy)) {
        if (byArm) HitEnemy(*contact.other, contact);
        if (byBody) BumpPlayer(contact);
    }

    if (contact.other->CompareTag(Tags::Container) && (byArm || byBody))
        BurstMoneybag(*contact.other, contact);

    if (contact.other->CompareTag(Tags::CoinBag) && byBody) {
        Platform::Haptics::Play(Platform::HapticPreset::Success);
        StartCoinFlight(CoinBagCoins, *contact.other);
    }

    if (contact.other->CompareTag(Tags::GlassBox)) {
        if (byArm) BreakGlassBox(*contact.other, contact);
        if (byBody) BumpPlayer(contact);
    }
}

void CollisionDetection::SpawnEffect(const Platform::Ref<Platform::ParticleSystem>& effect,
                                     const Platform::Contact& contact) {
    // The whole object that carries the effect is copied, and it is placed before it is activated
    // so that it bursts at the touch. The contact must have at least one point.
    Platform::Object& copy = GetWorld().Instantiate(effect->GetObject());
    copy.GetTransform().SetPositionAndRotation(contact.points.at(0).point, glm::quat(1.0f, 0.0f, 0.0f, 0.0f));
    // Scenes keep their templates out of sight; the copy bursts.
    copy.SetActive(true);
}

// The touched object is worth n coins and is destroyed here, so its position is turned into a
// screen point first; the flight needs only that point and outlives the object.
void CollisionDetection::StartCoinFlight(int n, Platform::Object& touched) {
    const glm::vec3 screen =
        CameraManager::Instance->mainCam->WorldToScreenPoint(touched.GetTransform().Position());
    LevelManager::Instance->AddCoinFlight(n, screen);
    // A soft ding at the pickup; the full one comes as each coin reaches the counter.
    Platform::Audio::Play(Platform::Sfx::Coin, 0.5f);
    GetWorld().Destroy(touched);
}

void CollisionDetection::HitEnemy(Platform::Object& enemy, const Platform::Contact& contact) {
    Platform::Haptics::Play(Platform::HapticPreset::Success);
    Platform::Audio::Play(Platform::Sfx::EnemyHit);
    SpawnEffect(hitParticle, contact);
    EnemyManager* manager = enemy.GetComponent<EnemyManager>();
    if (!manager) throw Platform::MissingReference("The touched enemy has no EnemyManager");
    // Frees the ragdoll before the multiplier is raised below, so in the final phase the side the
    // enemy flies to follows the old count.
    manager->Hit();
    // One punch per enemy: its limbs carry other tags and match no rule.
    Platform::BoxCollider* box = enemy.GetComponent<Platform::BoxCollider>();
    if (!box) throw Platform::MissingReference("The touched enemy has no BoxCollider");
    // Hit leaves parts tagged as the enemy alone, so this collider would stay on and let the same
    // enemy be punched again.
    box->SetEnabled(false);
    auto* body = enemy.GetComponentInChildren<Platform::SkinnedMeshRenderer>();
    if (!body) throw Platform::MissingReference("The touched enemy has no SkinnedMeshRenderer");
    LevelManager& level = *LevelManager::Instance;
    body->material = level.deathMat;
    // From the finish line on, each punched enemy raises the multiplier, and final makes the enemy
    // show it. With multiply at 1, Hit sees an odd count and uses the left centre, then the count
    // becomes 2 and the label reads "X 2".
    if (PlayerManager::Instance->playerSplineFollower->Percent() >= level.finishLine->Percent()) {
        level.multiply += 1;
        manager->final = true;
    }
}

void CollisionDetection::BumpPlayer(const Platform::Contact& contact) {
    CameraManager::Instance->SetCameraShake(BumpShake);
    SpawnEffect(bumpedParticle, contact);
    // Only a flag is raised here. The touched enemy or glass box keeps its collider, so a later
    // contact with it bumps again.
    PlayerManager::Instance->bumped = true;
    Platform::Haptics::Play(Platform::HapticPreset::Failure);
    Platform::Audio::Play(Platform::Sfx::Bump);
}

void CollisionDetection::BurstMoneybag(Platform::Object& container, const Platform::Contact& contact) {
    Platform::Haptics::Play(Platform::HapticPreset::Success);
    Platform::Audio::Play(Platform::Sfx::BagBurst);
    SpawnEffect(hitParticle, contact);
    // The handler is searched for from the container upwards, so the collider may sit on a child
    // of the money bag.
    auto* bag = container.GetComponentInParent<MoneybagHandler>();
    if (!bag) throw Platform::MissingReference("The touched container has no MoneybagHandler");
    bag->hit = true;
}

void CollisionDetection::BreakGlassBox(Platform::Object& box, const Platform::Contact& contact) {
    Platform::Haptics::Play(Platform::HapticPreset::Success);
    Platform::Audio::Play(Platform::Sfx::GlassBreak);
    SpawnEffect(glassBreakParticle, contact);
    Platform::BoxCollider* collider = box.GetComponent<Platform::BoxCollider>();
    if (!collider) throw Platform::MissingReference("The touched glass box has no BoxCollider");
    // Switching off the box's own collider keeps one punch from counting twice; the coins get
    // theirs later, from the inner collider.
    collider->SetEnabled(false);
    CoinInTheGlass* glass = box.GetComponent<CoinInTheGlass>();
    if (!glass) throw Platform::MissingReference("The touched glass box has no CoinInTheGlass");
    // Starts the countdown in CoinInTheGlass, which hides the glass on its next frame step.
    glass->coinEnabled = true;
}

}  // namespace Punchrun
