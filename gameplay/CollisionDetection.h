#pragma once
// What a touch does. Sits on the player's body ("Player") and on each arm's contact object
// ("PlayerArm"); the pair of tags alone decides: the body collects coins and coin bags and is
// bumped by enemies and glass boxes, an arm knocks enemies over and breaks glass boxes, and
// either bursts money bags.
#include "platform/core/Component.h"
#include "platform/core/Contact.h"
#include "platform/core/Object.h"
#include "platform/core/Ref.h"
#include "platform/fx/ParticleSystem.h"

namespace Punchrun {

class CollisionDetection : public Platform::Component {
public:
    // Coins a money bag or a glass box gives when the body takes its bag of coins.
    static constexpr int32_t CoinBagCoins = 5;
    // Effect templates, copied at the first contact point and left to their own lifetime.
    Platform::Ref<Platform::ParticleSystem> hitParticle;
    Platform::Ref<Platform::ParticleSystem> glassBreakParticle;
    Platform::Ref<Platform::ParticleSystem> bumpedParticle;

    void ContactBegan(const Platform::Contact& contact) override;

    template <class V>
    void Reflect(V& v) {
        v("hitParticle", hitParticle);
        v("glassBreakParticle", glassBreakParticle);
        v("bumpedParticle", bumpedParticle);
    }

private:
    void SpawnEffect(const Platform::Ref<Platform::ParticleSystem>& effect, const Platform::Contact& contact);
    void StartCoinFlight(int n, Platform::Object& touched);
    void HitEnemy(Platform::Object& enemy, const Platform::Contact& contact);
    void BumpPlayer(const Platform::Contact& contact);
    void BurstMoneybag(Platform::Object& container, const Platform::Contact& contact);
    void BreakGlassBox(Platform::Object& box, const Platform::Contact& contact);
};

}  // namespace Punchrun
