/*
 * Works out one camera pose per frame: follow position, then aim, then shake. UpdateState damps
 * _position and _rotation towards their goals, writes them to the object and stores them in _state
 * without noise. State() calls AddNoise at the first read after that, which shakes _state alone,
 * so the shake never feeds back into the damping.
 */
#include "platform/camera/VirtualCamera.h"

#include <cmath>

#include "platform/camera/CameraSystem.h"
#include "platform/core/MathUtil.h"
#include "platform/core/Random.h"
#include "platform/core/World.h"

namespace Platform {

namespace {

// Share of the remaining gap closed in dt for a damping time (0 or less: all of it).
float Approach(float damping, float dt) {
    if (!(damping > 0.0f)) return 1.0f;
    // The same gap is left whether a time span is one step or several. With damping 0.3, a dt of
    // 0.3 closes 1 − e⁻¹ ≈ 0.63 of it, and a dt of 1/60 about 0.054.
    return 1.0f - std::exp(-dt / damping);
}

}  // namespace

void VirtualCamera::Enabled() {
    auto& system = GetWorld().EnsureSystem<CameraSystem>(Slots::CameraBrain);
    system.AddCamera(*this);
    // Each enabling draws a higher number, so a camera switched off and on again counts as the
    // latest.
    _liveSince = system.NextLiveOrder();
}

void VirtualCamera::Disabled() {
    if (auto* s = GetWorld().GetSystem<CameraSystem>()) s->RemoveCamera(*this);
}

float VirtualCamera::Noise(int axis) const {
    // The weights add up to 1, which keeps the sum within [−1, 1].
    static constexpr float weights[3] = {0.6f, 0.3f, 0.1f};
    float n = 0.0f;
    for (int i = 0; i < 3; ++i)
        n += weights[i] * float(std::sin(_noiseTime * _frequencies[axis][i] + _phases[axis][i]));
    return n;
}

void VirtualCamera::UpdateState(float dt) {
    Transform& own = GetTransform();
    const Transform* target = follow.TryGet();
    const Transform* aim = lookAt.TryGet();
    if (!aim) aim = target;

    glm::vec3 desiredPosition = own.Position();
    if (target) {
        glm::vec3 forward = target->Forward();
        forward.y = 0.0f;
        // A target facing straight up or down has no heading once flattened; the identity then
        // applies the offset along the world axes.
        glm::quat heading =
            glm::dot(forward, forward) > 1e-10f ? Math::LookRotation(forward) : glm::quat(1, 0, 0, 0);
        // For example, a target at (10, 0, 5) heading along +x with offset (0, 3, −8) puts the
        // camera at (2, 3, 5).
        desiredPosition = target->Position() + heading * followOffset;
    }
    if (!_hasPose) {
        _position = desiredPosition;
    } else if (target) {
        _position += (desiredPosition - _position) * Approach(followDamping, dt);
    } else {
        _position = desiredPosition;
    }

    glm::quat desiredRotation = own.Rotation();
    if (aim) {
        // Looks from the position just damped, not from the desired one, so the aim fits where the
        // camera really stands this frame.
        glm::vec3 look = aim->Position() + aimOffset - _position;
        // With the camera on top of the aim point there is no direction to look in, so the goal
        // stays the object's own rotation.
        if (glm::dot(look, look) > 1e-10f) desiredRotation = Math::LookRotation(look);
    }
    if (!_hasPose || !aim)
        _rotation = desiredRotation;
    else
        _rotation = glm::normalize(glm::slerp(_rotation, desiredRotation, Approach(aimDamping, dt)));
    _hasPose = true;
    own.SetPositionAndRotation(_position, _rotation);

    // Noise: rebuild the sine table when the seed changes.
    if (_noiseSeed != noise.seed || _frequencies[0][0] == 0.0f) {
        // A zero first frequency means the table was never built, which the seed alone can't tell:
        // seed 0 equals the initial _noiseSeed. Built frequencies are above zero.
        _noiseSeed = noise.seed;
        Random random(noise.seed);
        for (int axis = 0; axis < 6; ++axis)
            for (int i = 0; i < 3; ++i) {
                // The three sines run at 1, 2.7 and 4.4 times the base rate, each varied by up to
                // 30 %. Frequency and phase are drawn in turn, so changing the order of draws
                // changes the shake a seed gives.
                _frequencies[axis][i] =
                    float(2.0 * 3.14159265358979323846) * (1.0f + 1.7f * i) * random.Range(0.7f, 1.3f);
                _phases[axis][i] = random.Range(0.0f, float(2.0 * 3.14159265358979323846));
            }
    }
    // Time is summed in cycles (1.5 Hz at dt 1/60 adds 0.025), so changing the frequency alters
    // the speed from here on without a jump in the shake.
    _noiseTime += double(dt) * noise.frequency * noise.frequencyGain;

    _state.position = _position;
    _state.rotation = _rotation;
    _state.fieldOfView = fieldOfView;
    // Copied now because AddNoise may run later in the frame, when the noise fields may have
    // changed.
    _noiseGain = noise.amplitudeGain;
    _noisePositionAmplitude = noise.positionAmplitude;
    _noiseRotationAmplitude = noise.rotationAmplitude;
    _noisePending = _noiseGain != 0.0f;
}

void VirtualCamera::AddNoise() const {
    _noisePending = false;
    const float gain = _noiseGain;
    glm::vec3 shift = _noisePositionAmplitude * gain * glm::vec3(Noise(0), Noise(1), Noise(2));
    glm::vec3 turn = _noiseRotationAmplitude * gain * glm::vec3(Noise(3), Noise(4), Noise(5));
    // Shift is turned into the camera's frame, and turn multiplies from the right so that it acts
    // about the camera's own axes.
    _state.position += _rotation * shift;
    _state.rotation = glm::normalize(_rotation * Math::EulerToQuat(turn));
}

}  // namespace Platform
