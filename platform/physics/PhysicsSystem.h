#pragma once
// Frame step 3: the physics world (Bullet), stepped at a fixed rate.
//
// Each frame adds the scaled delta time to an accumulator and runs one fixed step of
// fixedDeltaTime for every whole step in it, at most maxStepsPerFrame (time beyond that is
// dropped, so a long hitch cannot snowball). A fixed step:
//   1. takes the components' changes: colliders switched on or off, bodies added, kinematic
//      flags, tuning fields, joints, moved static colliders, transforms teleported by code;
//   2. kinematic bodies take their poses from their transforms;
//   3. Bullet steps once;
//   4. dynamic bodies write their poses back to their transforms (parents before children);
//   5. what Bullet does not move itself (kinematic bodies, and triggers on bodies) and moved
//      further in this step than a quarter of its smallest width is swept from its last pose to
//      its new one: everything it passed through on the way touches it too (see
//      Rigidbody::continuousContacts), so that a fast mover cannot jump over a thin object;
//   6. new touching pairs call ContactBegan on both sides (see ContactReporter), in the order
//      they began touching within the step.
//
// Components find the system themselves: every collider, body and joint calls
// PhysicsSystem::Of(world) in Created, which adds the system at Slots::Physics when the world has
// none, and registers. The system holds weak references and drops what has been destroyed.
//
// Layers: two objects touch only when their layers collide in the matrix (all pairs do by
// default). A body's layer is its own object's, whatever its child colliders' objects say.
// Two kinematic bodies under the same root object never touch each other.
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include "platform/core/Ref.h"
#include "platform/core/Transform.h"
#include "platform/core/World.h"
#include "platform/physics/ContactReporter.h"

class btDiscreteDynamicsWorld;

namespace Platform {

class Collider;
class Rigidbody;
class Joint;
struct PhysicsActor;

struct DebugLine {
    glm::vec3 from{0.0f}, to{0.0f};
    glm::vec4 colour{1.0f};
};

class PhysicsSystem : public EngineSystem {
public:
    PhysicsSystem();
    ~PhysicsSystem() override;

    // The world's physics system, added at Slots::Physics on first use.
    static PhysicsSystem& Of(World& world);

    void Register(Collider& collider);
    void Register(Rigidbody& body);
    void Register(Joint& joint);
    // A collider, body or joint of `world` was switched on or off (its own flag, its object's, or
    // an ancestor's): the next step looks at which are on. Until then it need not.
    static void ActivityChanged(World& world) {
        if (auto* physics = world.GetSystem<PhysicsSystem>()) physics->_activityChanged = true;
    }

    void SetGravity(const glm::vec3& gravity);
    glm::vec3 Gravity() const;
    void SetMaxStepsPerFrame(int steps) { _maxStepsPerFrame = steps < 1 ? 1 : steps; }
    int MaxStepsPerFrame() const { return _maxStepsPerFrame; }

    // The collision-layer matrix (symmetric). Layers outside 0..31 are refused with an exception.
    void SetLayerCollision(int layerA, int layerB, bool collide);
    bool LayersCollide(int layerA, int layerB) const;

    void Step(World& world) override;
    void ObjectsDestroyed(World& world) override;
    // One fixed step now, whatever the accumulator holds (benchmarks, tools).
    void FixedStep(World& world);
    int64_t FixedStepCount() const { return _fixedSteps; }

    // Activation by distance. Kinematic bodies and triggers further than `radius` from every focus
    // (the player, its fists) and from every awake dynamic body leave Bullet's world: Bullet
    // neither moves their bounds nor pairs them, so a long level costs what its near part costs.
    // They come back, placed where their transforms are by then, once within 0.9 × radius of a
    // focus or of an awake body. Dynamic bodies and static colliders always stay. Choose a radius
    // that nothing the game listens to can cross in a step: further than a punch's tip flies in
    // one, with the sizes of what meets. No foci (the default): everything stays.
    void SetWakeFoci(std::vector<const Transform*> foci, float radius);
    size_t DormantCount() const;

    // Sleep out of sight. A dynamic body settling (slower than a couple of metres a second: a
    // felled ragdoll twitching on the track behind the player) is put to sleep, together with
    // everything in its island (the bodies it is joined to or lies against), once every one of
    // them is out of the eye's sight (outside the cone of `halfAngle` radians about the eye's +Z,
    // with a margin, or further than `distance` from it) and further than `reach` from every
    // focus. Bullet wakes it the moment anything touches it; it is also woken once it comes back
    // into sight, so no body is ever seen lying still where it would still move. Asleep, it keeps
    // its pose; woken, it starts from rest, as after any sleep of Bullet's. No eye (the default),
    // or a cone that is not a number: no body is put to sleep so.
    void SetSleepOutOfSight(const Transform* eye, float halfAngle, float distance, float reach);

    // Outlines of every collider in the world, as line segments in world space (--physics-debug):
    // static ones green, dynamic ones white, kinematic ones blue, triggers yellow.
    std::vector<DebugLine> ColliderOutlines() const;

    // How many bodies, static objects and triggers are in the Bullet world (tests, tools).
    size_t ActorCount() const { return _actors.size(); }
    size_t JointCount() const;

    // What Bullet works on in a step, as it stands now (benchmarks, tools, tests).
    struct Census {
        size_t awakeDynamic = 0;       // dynamic bodies Bullet integrates
        size_t sleepingDynamic = 0;    // dynamic bodies asleep in the world
        size_t kinematic = 0;          // kinematic bodies and triggers in the world
        size_t dormant = 0;            // out of the world (see SetWakeFoci)
        size_t pairs = 0;              // the broadphase's overlapping pairs
        size_t touchingManifolds = 0;  // narrowphase manifolds with at least one point
        size_t solvedConstraints = 0;  // joints in the world and switched on
    };
    Census TakeCensus() const;

    // Used by Rigidbody.
    glm::vec3 BodyVelocity(const PhysicsActor& actor, bool angular) const;
    glm::vec3 BodyCenterOfMass(const PhysicsActor& actor) const;
    bool BodySleeping(const PhysicsActor& actor) const;

    struct Impl;

private:
    void Sync();
    void Regroup();
    void WriteBack();
    void SweepContacts();
    void GatherContacts();
    void UpdateDormancy();
    void SleepUnseen(const std::vector<glm::vec3>& foci);
    void Unstow(PhysicsActor& actor);
    void Wake(PhysicsActor& actor);
    static void DropRequests(Rigidbody& body);

    std::unique_ptr<Impl> _impl;
    std::map<std::pair<int, const void*>, std::unique_ptr<PhysicsActor>> _actors;
    ContactReporter _reporter;
    double _accumulator = 0.0;
    int _maxStepsPerFrame = 8;
    int64_t _fixedSteps = 0;
    uint32_t _layerMasks[32];
    bool _layersChanged = false;
    bool _activityChanged = false;
    std::vector<Ref<Transform>> _foci;
    float _wakeRadius = 0.0f;
    Ref<Transform> _eye;
    float _sightHalfAngle = 0.0f, _sightDistance = 0.0f, _sleepReach = 0.0f;
};

}  // namespace Platform
