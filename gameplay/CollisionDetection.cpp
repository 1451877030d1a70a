#include "gameplay/CollisionDetection.h"

#include "gameplay/CameraManager.h"
#include "gameplay/GameplayTags.h"
#include "gameplay/LevelManager.h"
#include "gameplay/PlayerManager.h"
#include "platform/core/World.h"

namespace Punchrun {

void CollisionDetection::ContactBegan(const Platform::Contact& contact) {
    Platform::Object& touched = *contact.other;
    const Platform::Object& self = GetObject();
    if (touched.CompareTag(Tags::Coin) && self.CompareTag(Tags::Player)) StartCoinFlight(1, touched);
}

void CollisionDetection::SpawnEffect(const Platform::Ref<Platform::Object>& effect,
                                     const Platform::Contact& contact) {
    Platform::Object& copy = GetWorld().Instantiate(*effect);
    copy.GetTransform().SetPositionAndRotation(contact.points.at(0).point, glm::quat(1.0f, 0.0f, 0.0f, 0.0f));
}

void CollisionDetection::StartCoinFlight(int n, Platform::Object& touched) {
    const glm::vec3 screen =
        CameraManager::Instance->mainCam->WorldToScreenPoint(touched.GetTransform().Position());
    LevelManager::Instance->AddCoinFlight(n, screen);
    GetWorld().Destroy(touched);
}

void CollisionDetection::HitEnemy(Platform::Object&, const Platform::Contact&) {}
void CollisionDetection::BumpPlayer(const Platform::Contact&) {}
void CollisionDetection::BurstMoneybag(Platform::Object&, const Platform::Contact&) {}
void CollisionDetection::BreakGlassBox(Platform::Object&, const Platform::Contact&) {}

}  // namespace Punchrun
