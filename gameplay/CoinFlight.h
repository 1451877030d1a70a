#pragma once
// One step of a flying coin towards the coin icon, shared by the level's own flights and by
// coins that fly by themselves.
#include <glm/vec3.hpp>

#include "platform/core/Object.h"

namespace Punchrun::CoinFlight {

// Squared distance under which a coin has reached the icon (the positions agree to 1e-5).
inline constexpr float ArrivalDistanceSquared = 9.9999994e-11f;
// Screen pixels per second.
inline constexpr float Speed = 5000.0f;

// Puts a newly made coin at a screen point, unrotated. A coin that is a UI element is placed
// through its rectangle: otherwise the canvas layout, which has never seen it, would put it at
// its anchors the first time it lays it out, and every coin would start from the same spot.
void Place(Platform::Object& coin, const glm::vec3& screenPoint);
// Moves the coin straight towards the icon in the screen plane by at most step, at depth 0.
void Step(Platform::Object& coin, const Platform::Object& icon, float step);
bool Arrived(const Platform::Object& coin, const Platform::Object& icon);

}  // namespace Punchrun::CoinFlight
