#pragma once
// A virtual camera: a pose the rendering camera can show. The brain on the rendering camera
// (CameraBrain) shows the live virtual camera of the highest priority; every live virtual camera
// keeps its pose up to date each frame (step 9), so a switch blends between moving views.
//
// Follow: with a follow target, the camera's place is target position + H × followOffset, where
// H is the target's heading (its forward flattened onto the ground plane): x is to the target's
// right, y up, z along its heading (negative z: behind). On a curving track the camera therefore
// stays behind the character. It closes on that place exponentially: about 63 % of the gap per
// followDamping seconds (0: at once). Without a follow target it stays where its object is.
// Aim: with an aim target (lookAt, else the follow target) it turns to look at the target's
// position + aimOffset, closing on that rotation per aimDamping seconds the same way; without
// one it keeps its object's rotation. The damped pose is written to the camera's own object.
//
// Noise: a smooth pseudo-random shake on top of that pose (not written to the object): each of
// the three position axes (in the camera's own frame) and the three rotation axes (degrees)
// moves by noise.amplitudeGain × its amplitude × n(t), n a sum of three sines of seeded random
// frequency around noise.frequency (Hz, scaled by frequencyGain) and phase, within [−1, 1].
// An amplitude gain of 0 gives exactly the damped pose.
#include <cstdint>
#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

#include "platform/core/Component.h"
#include "platform/core/Ref.h"
#include "platform/core/Transform.h"

namespace Platform {

class World;

struct CameraPose {
    glm::vec3 position{0.0f};
    glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
    float fieldOfView = 60.0f;
};

struct CameraNoise {
    float amplitudeGain = 1.0f;
    float frequencyGain = 1.0f;
    glm::vec3 positionAmplitude{0.02f};  // world units along the camera's right, up, forward
    glm::vec3 rotationAmplitude{0.3f};   // degrees about the camera's x, y, z
    float frequency = 1.5f;              // Hz
    int seed = 1;

    template <class V>
    void Reflect(V& v) {
        v("amplitudeGain", amplitudeGain);
        v("frequencyGain", frequencyGain);
        v("positionAmplitude", positionAmplitude);
        v("rotationAmplitude", rotationAmplitude);
        v("frequency", frequency);
        v("seed", seed);
    }
};

class VirtualCamera : public Component {
public:
    int priority = 10;
    Ref<Transform> follow;
    Ref<Transform> lookAt;
    glm::vec3 followOffset{0.0f, 3.0f, -8.0f};
    float followDamping = 0.3f;  // seconds
    glm::vec3 aimOffset{0.0f, 1.0f, 0.0f};
    float aimDamping = 0.2f;  // seconds
    float fieldOfView = 60.0f;
    CameraNoise noise;

    // The pose the brain shows: the damped pose plus noise, as of this frame's update. The noise
    // (eighteen sines) is added when the pose is first read after an update: the brain reads only
    // the live camera and the one it blends from, and the others' noise would go unseen.
    const CameraPose& State() const {
        if (_noisePending) AddNoise();
        return _state;
    }
    // The next update places the camera at once, without damping.
    void Snap() { _hasPose = false; }
    // Order in which cameras went live; the brain prefers the latest among equal priorities.
    uint64_t LiveSince() const { return _liveSince; }

    // Advances damping and noise by dt seconds (the brain's system calls it once per frame).
    void UpdateState(float dt);

    void Enabled() override;
    void Disabled() override;

    template <class V>
    void Reflect(V& v) {
        v("priority", priority);
        v("follow", follow);
        v("lookAt", lookAt);
        v("followOffset", followOffset);
        v("followDamping", followDamping);
        v("aimOffset", aimOffset);
        v("aimDamping", aimDamping);
        v("fieldOfView", fieldOfView);
        v("noise", noise);
    }

private:
    float Noise(int axis) const;
    void AddNoise() const;

    mutable CameraPose _state;
    // The noise's size as of the last update, for AddNoise.
    mutable bool _noisePending = false;
    float _noiseGain = 0.0f;
    glm::vec3 _noisePositionAmplitude{0.0f}, _noiseRotationAmplitude{0.0f};
    glm::vec3 _position{0.0f};
    glm::quat _rotation{1.0f, 0.0f, 0.0f, 0.0f};
    bool _hasPose = false;
    double _noiseTime = 0.0;
    int _noiseSeed = 0;
    float _frequencies[6][3] = {};
    float _phases[6][3] = {};
    uint64_t _liveSince = 0;
};

}  // namespace Platform
