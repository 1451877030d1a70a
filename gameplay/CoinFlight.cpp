/*
 * Carries one coin across the screen: it is placed once, then stepped by the caller until Arrived
 * holds, with the coin's own position as the only state between calls.
 */
#include "gameplay/CoinFlight.h"

#include <cmath>

#include "platform/core/Transform.h"
#include "platform/ui/RectTransform.h"

namespace Punchrun::CoinFlight {

void Place(Platform::Object& coin, const glm::vec3& screenPoint) {
    coin.GetTransform().SetPositionAndRotation(screenPoint, glm::quat(1.0f, 0.0f, 0.0f, 0.0f));
    if (auto* rect = coin.GetComponent<Platform::RectTransform>()) rect->SetPosition(screenPoint);
}

void Step(Platform::Object& coin, const Platform::Object& icon, float step) {
    Platform::Transform& t = coin.GetTransform();
    const glm::vec3 from = t.Position();
    const glm::vec3 to = icon.GetTransform().Position();
    const float dx = to.x - from.x;
    const float dy = to.y - from.y;
    const float dist2 = dx * dx + dy * dy;
    float x = to.x;
    float y = to.y;
    // A coin within one step lands exactly on the icon instead of overshooting: at 5000 pixels per
    // second and 0.016 s the step is 80, so from 60 away 3600 <= 6400 snaps. The zero test also
    // keeps the division below defined.
    if (!(dist2 == 0.0f || (step >= 0.0f && dist2 <= step * step))) {
        const float dist = std::sqrt(dist2);
        x = from.x + dx / dist * step;
        y = from.y + dy / dist * step;
    }
    // The icon sits at depth 0 of a screen-space canvas; the coin is drawn in that plane.
    t.SetPosition({x, y, 0.0f});
}

// Depth counts too, so the icon has to be at depth 0, where Step leaves the coin.
bool Arrived(const Platform::Object& coin, const Platform::Object& icon) {
    const glm::vec3 d = coin.GetTransform().Position() - icon.GetTransform().Position();
    return d.x * d.x + d.y * d.y + d.z * d.z < ArrivalDistanceSquared;
}

}  // namespace Punchrun::CoinFlight
