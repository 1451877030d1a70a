#pragma once
// A burst of particles: a template (prefab) the game copies to a point. The copy bursts on the
// first particle step after it was created (so the creator can place it first), every particle
// flying out from the object's position within `spread` degrees of its up axis, falling with
// `gravity`, its size and colour running from start to end over its life; the object removes
// itself when the last particle is gone.
//
// Particles are drawn as camera-facing quads, or as `mesh` when one is set, all with `material`
// (materials/Particle.json when none is set), in one instanced draw.
#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>
#include <memory>
#include <vector>

#include "platform/core/Random.h"
#include "platform/core/World.h"
#include "platform/render/Renderer.h"

namespace Platform {

class ParticleSystem : public Renderer {
public:
    int burstCount = 20;
    float lifetime = 1.0f;            // seconds
    float lifetimeVariation = 0.25f;  // each particle lives lifetime × (1 ± this)
    float speed = 5.0f;               // metres per second
    float speedVariation = 0.3f;
    float spread = 45.0f;  // degrees from the up axis; 180 bursts in every direction
    glm::vec3 gravity{0.0f, -9.81f, 0.0f};
    float startSize = 0.3f, endSize = 0.0f;  // metres
    glm::vec4 startColor{1.0f}, endColor{1.0f, 1.0f, 1.0f, 0.0f};
    std::shared_ptr<Mesh> mesh;
    bool playOnCreate = true;
    bool destroyWhenDone = true;

    ParticleSystem() { castShadows = false; }

    void Created() override;
    // Bursts now from the object's current position (also restarts a finished burst).
    void Play();
    bool IsPlaying() const { return _playing; }
    size_t AliveCount() const { return _particles.size(); }

    // Advances the particles (the particle step calls it once per frame with the scaled dt).
    void Simulate(float dt);
    void Collect(const Camera& camera, DrawCollector& out) const override;

    struct Particle {
        glm::vec3 origin, velocity;
        glm::quat rotation;
        float age, life;
        glm::vec3 Position(const glm::vec3& g) const {
            return origin + velocity * age + 0.5f * g * age * age;
        }
    };
    const std::vector<Particle>& Particles() const { return _particles; }

    template <class V>
    void Reflect(V& v) {
        v("burstCount", burstCount);
        v("lifetime", lifetime);
        v("lifetimeVariation", lifetimeVariation);
        v("speed", speed);
        v("speedVariation", speedVariation);
        v("spread", spread);
        v("gravity", gravity);
        v("startSize", startSize);
        v("endSize", endSize);
        v("startColor", startColor);
        v("endColor", endColor);
        v("mesh", mesh);
        v("material", material);
        v("playOnCreate", playOnCreate);
        v("destroyWhenDone", destroyWhenDone);
    }
    std::unique_ptr<Component> Clone() const override;

private:
    friend class ParticleStep;
    std::vector<Particle> _particles;
    bool _playing = false;
    bool _started = false;
    std::unique_ptr<Random> _random;
};

// Frame step 9 (Slots::Particles): starts new bursts, advances the live ones, removes the
// finished systems' objects.
class ParticleStep : public EngineSystem {
public:
    void Step(World& world) override;

private:
    Random _seeds{20240611};  // deterministic under --fixed-dt: systems take seeds in creation order
};

}  // namespace Platform
