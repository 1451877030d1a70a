/*
 * Converts between Euler angles and quaternions, builds look rotations and eases values.
 * QuatToEuler reads its angles from the matrix of the qy * qx * qz product that EulerToQuat forms,
 * so a changed order in one must be matched in the other.
 */
#include "platform/core/MathUtil.h"

#include <cmath>
#include <glm/gtc/constants.hpp>
#include <glm/mat3x3.hpp>

namespace Platform::Math {

glm::quat EulerToQuat(const glm::vec3& d) {
    glm::vec3 r = glm::radians(d);
    glm::quat qx = glm::angleAxis(r.x, glm::vec3(1, 0, 0));
    glm::quat qy = glm::angleAxis(r.y, glm::vec3(0, 1, 0));
    glm::quat qz = glm::angleAxis(r.z, glm::vec3(0, 0, 1));
    return qy * qx * qz;  // applied to a vector: Z first, then X, then Y
}

glm::vec3 QuatToEuler(const glm::quat& q) {
    glm::mat3 m = glm::mat3_cast(glm::normalize(q));
    auto R = [&](int row, int col) { return m[col][row]; };
    float sx = -R(1, 2);
    // Rounding can push the sine just past 1, where asin would return NaN.
    sx = sx > 1.0f ? 1.0f : (sx < -1.0f ? -1.0f : sx);
    float x = std::asin(sx), y, z;
    if (std::abs(sx) < 0.99999f) {
        y = std::atan2(R(0, 2), R(2, 2));
        z = std::atan2(R(1, 0), R(1, 1));
    } else {
        // Near x = 90 or -90 degrees, y and z turn about the same axis, so z is set to 0 and y
        // takes the whole turn.
        y = std::atan2(-R(2, 0), R(0, 0));
        z = 0.0f;
    }
    glm::vec3 deg = glm::degrees(glm::vec3(x, y, z));
    for (int i = 0; i < 3; ++i) {
        deg[i] = std::fmod(deg[i], 360.0f);
        // -90 becomes 270, and a hair under 360 becomes 0.
        if (deg[i] < 0.0f) deg[i] += 360.0f;
        if (deg[i] >= 359.9999f) deg[i] = 0.0f;
    }
    return deg;
}

glm::quat LookRotation(const glm::vec3& forward, const glm::vec3& up) {
    glm::vec3 f = glm::normalize(forward);
    glm::vec3 u = up;
    // An up nearly parallel to forward leaves no sideways axis, so another is used: looking
    // straight up takes +Z.
    if (std::abs(glm::dot(f, glm::normalize(u))) > 0.9999f) u = std::abs(f.y) < 0.9f ? glm::vec3(0, 1, 0) : glm::vec3(0, 0, 1);
    return glm::quatLookAtLH(f, u);
}

float MoveTowards(float current, float target, float maxDelta) {
    if (std::abs(target - current) <= maxDelta) return target;
    return current + (target > current ? maxDelta : -maxDelta);
}

float SmoothStep(float from, float to, float t) {
    t = Clamp01(t);
    // The curve is flat at both ends: going from 0 to 10, t = 0.25 gives 1.5625.
    t = t * t * (3.0f - 2.0f * t);
    return from + (to - from) * t;
}

}  // namespace Platform::Math
