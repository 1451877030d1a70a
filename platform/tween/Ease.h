#pragma once
// Easing curves for tweens: t in [0, 1] → eased progress, 0 at 0 and 1 at 1.
namespace Platform {

enum class Ease { Linear, InQuad, OutQuad, InOutQuad, InCubic, OutCubic, InOutCubic, InOutSine };

// Tweens ease out (fast start, gentle stop) unless told otherwise.
inline constexpr Ease DefaultEase = Ease::OutQuad;

float Evaluate(Ease ease, float t);

}  // namespace Platform
