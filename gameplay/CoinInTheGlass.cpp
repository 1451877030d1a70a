/*
 * Runs one countdown from 3 for two exclusive outcomes: through removes the whole box, while
 * coinEnabled, raised by a punch, hides the glass and then switches on the inner collider.
 */
#include "gameplay/CoinInTheGlass.h"

#include "platform/core/World.h"
#include "platform/physics/BoxCollider.h"

namespace Punchrun {

void CoinInTheGlass::Created() {
    // Parts are addressed by index later, so hierarchy order matters: the outer box collider
    // first, the inner second.
    Colliders.clear();
    for (Platform::BoxCollider* c : GetObject().GetComponentsInChildren<Platform::BoxCollider>())
        Colliders.emplace_back(c);
    boxes.clear();
    for (Platform::Transform* t : GetObject().GetComponentsInChildren<Platform::Transform>())
        boxes.emplace_back(t);
    // The inner collider stays off until the glass is broken.
    Colliders.at(1)->SetEnabled(false);
}

void CoinInTheGlass::FrameStep() {
    if (through && !coinEnabled) {
        // Holds on the first pass only: the jump to 2 marks the shutdown as done and leaves two
        // seconds to run.
        if (time >= 3.0f) {
            time = 2.0f;
            Colliders.at(0)->SetEnabled(false);
            Colliders.at(1)->SetEnabled(false);
        }
        time -= Time().deltaTime;
        if (time <= 0.0f) GetWorld().Destroy(GetObject());
    }
    if (coinEnabled && !through) {
        if (time >= 3.0f) {
            // The glass pieces are the three transforms after the box's own.
            boxes.at(1)->GetObject().SetActive(false);
            boxes.at(2)->GetObject().SetActive(false);
            boxes.at(3)->GetObject().SetActive(false);
        }
        time -= Time().deltaTime;
        // This comes 0.2 s after the start at 3. Clearing the flag ends the countdown, so the box
        // itself stays.
        if (time <= 2.8f && !Colliders.at(1)->IsEnabled()) {
            Colliders.at(1)->SetEnabled(true);
            coinEnabled = false;
        }
    }
}

}  // namespace Punchrun
