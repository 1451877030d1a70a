#include "gameplay/MoneybagHandler.h"

#include "gameplay/GameplayTags.h"
#include "platform/core/World.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/Rigidbody.h"

namespace Punchrun {

void MoneybagHandler::Created() {
    collider = GetObject().GetComponent<Platform::BoxCollider>();
    rigidbodies.clear();
    for (Platform::Rigidbody* body : GetObject().GetComponentsInChildren<Platform::Rigidbody>())
        rigidbodies.emplace_back(body);
    // The breakable body keeps its physics so that a touch can find it; the rest waits for the burst.
    for (auto& body : rigidbodies)
        if (!body->GetObject().CompareTag(Tags::Container)) body->isKinematic = true;
}

void MoneybagHandler::FrameStep() {
    if (hit) Hit();
}

void MoneybagHandler::Hit() {
    collider->SetEnabled(false);
    time -= Time().deltaTime;
    for (auto& body : rigidbodies) {
        // A collected coin bag is gone with its body.
        if (!body.Alive()) continue;
        if (body->GetObject().CompareTag(Tags::CoinBag)) {
            test = body->GetObject();
            body->isKinematic = false;
        } else {
            body->isKinematic = false;
            const bool coinBagCollected = test.Token() != nullptr && !test.Alive();
            if (time <= 0.0f && coinBagCollected) GetWorld().Destroy(GetObject());
        }
    }
    if (time <= 0.0f) hit = false;
}

}  // namespace Punchrun
