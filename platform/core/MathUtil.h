#pragma once
// Small maths helpers on GLM for the engine's conventions (left-handed, Y up, +Z forward;
// Euler angles in degrees applied Z, then X, then Y).
#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

namespace Platform::Math {

glm::quat EulerToQuat(const glm::vec3& degrees);
// Degrees, each in [0, 360).
glm::vec3 QuatToEuler(const glm::quat& q);
// The rotation whose +Z points along forward and whose +Y is as close to up as it can be.
glm::quat LookRotation(const glm::vec3& forward, const glm::vec3& up = {0, 1, 0});

inline float Clamp01(float v) { return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v); }
inline float Lerp(float a, float b, float t) { return a + (b - a) * t; }
inline float InverseLerp(float a, float b, float v) { return a == b ? 0.0f : Clamp01((v - a) / (b - a)); }
// Moves current towards target by at most maxDelta.
float MoveTowards(float current, float target, float maxDelta);
float SmoothStep(float from, float to, float t);

}  // namespace Platform::Math
