#pragma once
// How far the final punch reaches. At the last-stretch mark the game lets go of whatever stretch
// the finger built since the finish line and throws the punch a share of the arm's path ahead:
// the stretch in world units (L × span) over 200, and never less than 0.02 of the path. The
// player code and the level checks both use this, so a level is judged by the rule that plays it.
#include <algorithm>

namespace Punchrun::FinalReach {

constexpr float StretchPerBoost = 200.0f;
constexpr float MinimumBoost = 0.02f;

// The share of the arm's path the final punch reaches past the character, for a stretch of
// `stretchUnits` world units.
inline float Boost(float stretchUnits) { return std::max(stretchUnits / StretchPerBoost, MinimumBoost); }

// World units past the mark reached by a final hold pressed at the finish line and held to the
// mark, on a track of `trackLength` whose arm path is `armLength` long.
inline float FullHoldReach(float trackLength, float armLength, double finish, double lastStretch) {
    const float span = static_cast<float>(std::max(0.0, lastStretch - finish));
    return armLength * Boost(trackLength * span);
}

}  // namespace Punchrun::FinalReach
