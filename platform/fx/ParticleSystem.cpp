/*
 * Runs particle bursts: Play fills the particle list, Simulate ages it and drops the expired, and
 * Collect turns the rest into draws. Positions are not stepped along but computed from origin,
 * velocity and age, so age is all that changes in a particle after its birth. ParticleStep drives
 * this each frame, and seeds a system that has no generator before starting or advancing it.
 */
#include "platform/fx/ParticleSystem.h"

#include <algorithm>
#include <cmath>
#include <glm/gtc/constants.hpp>
#include <glm/gtc/matrix_transform.hpp>

#include "platform/core/Object.h"
#include "platform/core/World.h"
#include "platform/io/Assets.h"
#include "platform/render/Primitives.h"
#include "platform/render/RenderSystem.h"

namespace Platform {

namespace {

const Mesh& QuadMesh() {
    static const Mesh quad(Primitives::Quad());
    return quad;
}

// Loaded on first use and held by the static pointer, so the raw pointer stays valid. A null
// result is kept too, and Collect then draws nothing for a system without its own material.
const Material* DefaultMaterial() {
    static std::shared_ptr<Material> material = [] {
        RegisterRenderAssetLoaders();
        return Assets::Load<Material>("materials/Particle.json");
    }();
    return material.get();
}

}  // namespace

// Copies field by field, so a new setting must be added here as well as in Reflect. Mesh and
// material are shared with the original, not duplicated.
std::unique_ptr<Component> ParticleSystem::Clone() const {
    auto copy = std::make_unique<ParticleSystem>();
    copy->material = material;
    copy->castShadows = castShadows;
    copy->burstCount = burstCount;
    copy->lifetime = lifetime;
    copy->lifetimeVariation = lifetimeVariation;
    copy->speed = speed;
    copy->speedVariation = speedVariation;
    copy->spread = spread;
    copy->gravity = gravity;
    copy->startSize = startSize;
    copy->endSize = endSize;
    copy->startColor = startColor;
    copy->endColor = endColor;
    copy->mesh = mesh;
    copy->playOnCreate = playOnCreate;
    copy->destroyWhenDone = destroyWhenDone;
    return copy;  // a copy starts fresh: no particles, not yet played
}

void ParticleSystem::Created() {
    GetWorld().EnsureSystem<RenderSystem>(Slots::Render);
    GetWorld().EnsureSystem<ParticleStep>(Slots::Particles);
}

void ParticleSystem::Play() {
    // Reached without a generator only when Play runs before the first particle step; systems
    // started that way all draw the same random sequence.
    if (!_random) _random = std::make_unique<Random>(12345);
    _particles.clear();
    _playing = true;
    // Keeps ParticleStep from bursting a second time when Play was called by hand first.
    _started = true;
    const Transform& t = GetTransform();
    glm::vec3 origin = t.Position();
    glm::quat frame = t.Rotation();
    // With a spread of 60 the cosine below runs from 0.5 to 1; with 180 it runs from -1 to 1, the
    // whole sphere.
    float cone = glm::radians(std::clamp(spread, 0.0f, 180.0f));
    Random& r = *_random;
    for (int i = 0; i < std::max(0, burstCount); ++i) {
        // Uniform over the spherical cap around +Y: cos θ uniform in [cos cone, 1].
        float cosTheta = 1.0f - r.Range(0.0f, 1.0f) * (1.0f - std::cos(cone));
        // Rounding can push the difference just below zero, and the root would then be NaN.
        float sinTheta = std::sqrt(std::max(0.0f, 1.0f - cosTheta * cosTheta));
        float phi = r.Range(0.0f, glm::two_pi<float>());
        glm::vec3 dir = frame * glm::vec3(sinTheta * std::cos(phi), cosTheta, sinTheta * std::sin(phi));
        Particle p;
        p.origin = origin;
        p.velocity = dir * speed * (1.0f + r.Range(-1.0f, 1.0f) * speedVariation);
        // The offset is about 0.37 long, so it cannot cancel a unit direction and leave normalize
        // a zero vector.
        p.rotation = glm::angleAxis(r.Range(0.0f, glm::two_pi<float>()),
                                    glm::normalize(dir + glm::vec3(0.3f, 0.1f, 0.2f)));
        p.age = 0.0f;
        // The floor keeps life above zero, since Collect divides by it.
        p.life = std::max(0.01f, lifetime * (1.0f + r.Range(-1.0f, 1.0f) * lifetimeVariation));
        _particles.push_back(p);
    }
}

void ParticleSystem::Simulate(float dt) {
    for (Particle& p : _particles) p.age += dt;
    std::erase_if(_particles, [](const Particle& p) { return p.age >= p.life; });
    // A burst of zero particles also ends here, on its first Simulate, so its object can still be
    // removed.
    if (_playing && _particles.empty()) _playing = false;
}

void ParticleSystem::Collect(const Camera&, DrawCollector& out) const {
    const Material* m = material ? material.get() : DefaultMaterial();
    if (!m || _particles.empty()) return;
    const Mesh& shape = mesh ? *mesh : QuadMesh();
    glm::mat4 facing = glm::mat4_cast(out.cameraRotation);
    for (const Particle& p : _particles) {
        // Halfway through life k is 0.5: the default size is then 0.15 and the default alpha 0.5.
        float k = std::clamp(p.age / p.life, 0.0f, 1.0f);
        float size = startSize + (endSize - startSize) * k;
        glm::vec4 color = startColor + (endColor - startColor) * k;
        glm::mat4 model = glm::translate(glm::mat4(1.0f), p.Position(gravity));
        model = model * (mesh ? glm::mat4_cast(p.rotation) : facing);
        model = glm::scale(model, glm::vec3(size));
        out.Add(shape, *m, model, color, castShadows);
    }
}

void ParticleStep::Step(World& world) {
    float dt = world.Time().deltaTime;
    for (ParticleSystem* s : world.FindAll<ParticleSystem>()) {
        // Comes before the start check so that Play finds this seed instead of falling back to its
        // fixed one.
        if (!s->_random) s->_random = std::make_unique<Random>(_seeds.Next());
        if (!s->_started) {
            if (s->playOnCreate) s->Play();
            s->_started = true;
            continue;  // born this frame: drawn at age 0
        }
        // Comparing before and after catches the moment a burst ends, so a system still waiting
        // for its first Play is not destroyed.
        bool wasPlaying = s->_playing;
        s->Simulate(dt);
        if (wasPlaying && !s->_playing && s->destroyWhenDone) world.Destroy(s->GetObject());
    }
}

}  // namespace Platform
