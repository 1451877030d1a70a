#pragma once
// Inside the physics module: one Bullet object and what it was built from. A body's actor holds
// the compound of its colliders; a static object's holds its colliders; a trigger gets one of its
// own, because Bullet's "no response" flag is per object, not per child shape.
#include <btBulletDynamicsCommon.h>

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>
#include <memory>
#include <vector>

#include "platform/core/Object.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Rigidbody.h"

namespace Platform {

struct PhysicsActor {
    enum class Kind { Body = 0, Static = 1, Trigger = 2 };
    Kind kind = Kind::Static;
    uint32_t id = 0;
    Object* object = nullptr;   // the body's object, the static object, or the trigger collider's object
    Transform* transform = nullptr;  // the object's (held here: every step reads it for every actor)
    Rigidbody* body = nullptr;  // Kind::Body
    Object* attachedBody =
        nullptr;  // the object of the body this actor moves with (Body, and Trigger on a body)
    std::vector<Collider*> colliders;  // compound child i is colliders[i]
    // References that contact reports hand out: to the attached body's object, to the actor's
    // object, and to each collider's object.
    Ref<Object> attachedRef, objectRef;
    std::vector<Ref<Object>> colliderObjects;
    std::vector<ColliderShape> shapes;  // as built
    std::vector<std::unique_ptr<btCollisionShape>> childShapes;
    // The compound, the lone collider's own shape when bare, or a small placeholder when hollow.
    std::unique_ptr<btCollisionShape> shape;
    std::unique_ptr<btRigidBody> rb;
    bool hollow = false;         // no colliders: simulated, touches nothing
    bool bare = false;           // shape is the lone collider's own (no compound around it)
    glm::vec3 comOffset{0.0f};   // centre of mass relative to the object, in the object's rotation frame
    int depth = 0;               // hierarchy depth: parents write back before children
    uint64_t version = 0;        // the object's transform version after the last sync or write-back
    glm::vec3 builtScale{1.0f};  // the object's scale when the compound was built
    uint32_t generation = 0;     // bumped whenever rb is rebuilt (joints rebuild with it)
    Rigidbody* owner = nullptr;  // Kind::Trigger: the body it moves with, if any
    // Swept contacts: Bullet's pose of the actor at the end of the last step (unset until the
    // actor has been through one, and again after a rebuild or a kinematic switch), the shape's
    // smallest width and its reach from the pose's origin (how far a turn can carry its surface).
    btTransform sweptFrom = btTransform::getIdentity();
    bool hasSweptFrom = false;
    float width = 0.0f;
    float reach = 0.0f;
    bool seen = false;
    // Out of Bullet's world while far from every point the game watches (see
    // PhysicsSystem::SetWakeFoci): kinematic bodies and triggers, and sleeping dynamic bodies out
    // of sight (see PhysicsSystem::SetSleepOutOfSight).
    bool dormant = false;
    // A dynamic body put to sleep out of sight (see PhysicsSystem::SetSleepOutOfSight), until it
    // is found awake again.
    bool dozing = false;
    uint32_t stowGroup = 0;
    // A dynamic body in the world and asleep as Bullet's step began (see GatherContacts).
    bool asleep = false;
    // Its distance from the nearest focus when last measured (see UpdateDormancy), with where it
    // stood, its transform's version and how far the foci had gone by then.
    struct FromFoci {
        glm::vec3 at{0.0f};
        float nearest = 0.0f;
        double travel = 0.0;
        uint64_t version = 0;
        uint32_t epoch = 0;  // none yet
    } fromFoci;  // a sleeping dynamic body out of the world: the island it left with
    // Body settings as last applied.
    bool kinematic = false;
    float mass = 0.0f;
    bool useGravity = true;
    RigidbodyConstraints constraints = RigidbodyConstraints::None;

    bool Moves() const { return kind == Kind::Body || (kind == Kind::Trigger && attachedBody); }
};

inline btVector3 ToBt(const glm::vec3& v) {
    return {v.x, v.y, v.z};
}
inline glm::vec3 ToGlm(const btVector3& v) {
    return {v.x(), v.y(), v.z()};
}
inline btQuaternion ToBt(const glm::quat& q) {
    return {q.x, q.y, q.z, q.w};
}
inline glm::quat ToGlm(const btQuaternion& q) {
    return glm::quat(q.w(), q.x(), q.y(), q.z());
}

}  // namespace Platform
