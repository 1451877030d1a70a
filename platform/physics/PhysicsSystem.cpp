#include "platform/physics/PhysicsSystem.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <stdexcept>
#include <string>
#include <unordered_map>

#include <glm/gtc/constants.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtx/norm.hpp>

#include "platform/core/Transform.h"
#include "platform/physics/CharacterJoint.h"
#include "platform/physics/HingeJoint.h"
#include "platform/physics/PhysicsActor.h"

namespace Platform {

namespace {

constexpr float kMinimumMass = 1e-4f;
constexpr float kHollowRadius = 0.05f;
// A mover is swept once a step carries its surface further than this share of its smallest
// width: below it, its poses of two steps in a row overlap by three quarters of its width, so
// they touch anything its way crosses except a bare graze.
constexpr float kSweepShare = 0.25f;
// Below this speed (m/s) a dynamic body far from every focus is taken to be settling, not flying.
constexpr float kSettlingSpeed = 2.0f;
// Rounding room (m) when a sphere around a group of bodies stands in for each of them: far more
// than a float's error at the distances of a level, far less than anything the tests decide.
constexpr float kBoundSlack = 0.05f;

PhysicsActor* ActorOf(const btCollisionObject* o) {
    return static_cast<PhysicsActor*>(o->getUserPointer());
}

glm::vec3 AbsScale(const Transform& t) {
    return glm::abs(t.LossyScale());
}

// Volume of a collider as built, for the centre of mass.
float Volume(const ColliderShape& s, const glm::vec3& scale) {
    switch (s.kind) {
        case ColliderShape::Kind::Box: {
            glm::vec3 e = glm::abs(s.size) * scale;
            return e.x * e.y * e.z;
        }
        case ColliderShape::Kind::Sphere: {
            float r = std::abs(s.radius) * std::max({scale.x, scale.y, scale.z});
            return 4.0f / 3.0f * glm::pi<float>() * r * r * r;
        }
        case ColliderShape::Kind::Capsule: {
            int axis = std::clamp(s.direction, 0, 2);
            float r = std::abs(s.radius) * std::max(scale[(axis + 1) % 3], scale[(axis + 2) % 3]);
            float h = std::max(std::abs(s.height) * scale[axis] - 2.0f * r, 0.0f);
            return glm::pi<float>() * r * r * (h + 4.0f / 3.0f * r);
        }
    }
    return 0.0f;
}

std::unique_ptr<btCollisionShape> MakeShape(const ColliderShape& s, const glm::vec3& scale) {
    switch (s.kind) {
        case ColliderShape::Kind::Box: {
            glm::vec3 half = glm::max(glm::abs(s.size) * scale * 0.5f, glm::vec3(1e-4f));
            auto box = std::make_unique<btBoxShape>(ToBt(half));
            // Bullet keeps the margin inside the box; a thin box must not lose its whole thickness.
            box->setMargin(std::min(0.04f, std::min({half.x, half.y, half.z}) * 0.5f));
            return box;
        }
        case ColliderShape::Kind::Sphere:
            return std::make_unique<btSphereShape>(
                std::max(std::abs(s.radius) * std::max({scale.x, scale.y, scale.z}), 1e-4f));
        case ColliderShape::Kind::Capsule: {
            int axis = std::clamp(s.direction, 0, 2);
            float r =
                std::max(std::abs(s.radius) * std::max(scale[(axis + 1) % 3], scale[(axis + 2) % 3]), 1e-4f);
            float h = std::max(std::abs(s.height) * scale[axis] - 2.0f * r, 0.0f);
            if (axis == 0) return std::make_unique<btCapsuleShapeX>(r, h);
            if (axis == 2) return std::make_unique<btCapsuleShapeZ>(r, h);
            return std::make_unique<btCapsuleShape>(r, h);
        }
    }
    return nullptr;
}

// A rotation whose first column is `x` and second as close to `y` as can be.
glm::quat BasisXY(glm::vec3 x, glm::vec3 y) {
    x = glm::length2(x) > 1e-12f ? glm::normalize(x) : glm::vec3(1, 0, 0);
    y -= x * glm::dot(x, y);
    if (glm::length2(y) < 1e-12f) {
        y = std::abs(x.y) < 0.9f ? glm::vec3(0, 1, 0) : glm::vec3(1, 0, 0);
        y = glm::normalize(y - x * glm::dot(x, y));
    } else {
        y = glm::normalize(y);
    }
    glm::mat3 m(x, y, glm::cross(x, y));
    return glm::quat_cast(m);
}

btTransform Pose(const glm::vec3& p, const glm::quat& q) {
    return btTransform(ToBt(q), ToBt(p));
}

// The inertia of the box around the actor's shape, as Bullet works it out for a compound. A lone
// collider placed at the body's centre is given to Bullet bare (no compound around it: its pairs
// skip a layer of dispatch and a child AABB tree), and it keeps the compound's inertia, so a body
// tumbles the same whichever way its shape is held.
btVector3 BoxInertia(const btCollisionShape& shape, float mass) {
    btVector3 lo, hi;
    shape.getAabb(btTransform::getIdentity(), lo, hi);
    const btVector3 l = hi - lo;
    return btVector3(mass / 12.0f * (l.y() * l.y() + l.z() * l.z()),
                     mass / 12.0f * (l.x() * l.x() + l.z() * l.z()),
                     mass / 12.0f * (l.x() * l.x() + l.y() * l.y()));
}

// A child placed exactly where its actor is (no offset, no turn) needs no compound around it.
bool IsIdentity(const btTransform& t) {
    const btVector3& o = t.getOrigin();
    const btQuaternion q = t.getRotation();
    constexpr btScalar eps = 1e-6f;
    return std::abs(o.x()) <= eps && std::abs(o.y()) <= eps && std::abs(o.z()) <= eps &&
           std::abs(std::abs(q.w()) - 1.0f) <= eps;
}

// Only pairs with something that moves, on layers that collide, and not a trigger with its own body.
bool MayTouch(const PhysicsActor& a, const PhysicsActor& b, const uint32_t* masks) {
    if (a.hollow || b.hollow) return false;
    if (!a.Moves() && !b.Moves()) return false;
    if (a.attachedBody && a.attachedBody == b.attachedBody) return false;
    // Two kinematic bodies of one hierarchy (a standing ragdoll's bones, a character's own limbs)
    // are placed together by the same animation or code: their touching has no physical answer
    // and no game rule listens for it, yet it was a quarter of the step. A body switched to
    // dynamic re-enters the broadphase, so a felled ragdoll's bones meet each other again.
    if (a.kind == PhysicsActor::Kind::Body && b.kind == PhysicsActor::Kind::Body && a.kinematic &&
        b.kinematic && &a.transform->Root() == &b.transform->Root())
        return false;
    int la = a.object->Layer() & 31, lb = b.object->Layer() & 31;
    return (masks[la] >> lb) & 1u;
}

struct LayerFilter : btOverlapFilterCallback {
    const uint32_t* masks = nullptr;
    bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override {
        auto* a = ActorOf(static_cast<btCollisionObject*>(p0->m_clientObject));
        auto* b = ActorOf(static_cast<btCollisionObject*>(p1->m_clientObject));
        if (!a || !b) return true;
        return MayTouch(*a, *b, masks);
    }
};

// A joint between two kinematic bodies (every bone of a standing enemy) holds nothing: both are
// placed by their transforms, and the solver's answer to it is zero for either. Bullet still
// converted and solved it every step, a fifth of the solver on a long level; it is switched off
// until one of its bodies turns dynamic (the enemy falls), and the solver then meets it as before.
void EnableUnlessBothKinematic(btTypedConstraint& constraint, const PhysicsActor& a, const PhysicsActor& b) {
    const bool holds = !(a.kinematic && b.kinematic);
    if (constraint.isEnabled() != holds) constraint.setEnabled(holds);
}

// A kinematic body placed anew by us: its next velocity save is a full one (see DynamicsWorld).
void ForgetSavedMotion(btRigidBody& rb) {
    rb.setUserIndex2(0);
}

// One thing a swept child shape met on its way.
struct SweepHit {
    const PhysicsActor* other = nullptr;
    int otherChild = -1;
    float fraction = 1.0f;
    btVector3 point{0, 0, 0};
    btVector3 normal{0, 0, 0};  // from the other towards the mover
};

// Collects every object the sweep meets, not only the nearest: the reach stays the whole move.
struct SweepCallback : btCollisionWorld::ConvexResultCallback {
    const PhysicsActor* self = nullptr;
    const uint32_t* masks = nullptr;
    std::vector<SweepHit>* hits = nullptr;
    bool needsCollision(btBroadphaseProxy* proxy) const override {
        const auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
        const PhysicsActor* other = ActorOf(o);
        if (!other || other == self || !MayTouch(*self, *other, masks)) return false;
        // Bodies joined with their collision switched off never touch.
        return self->rb->checkCollideWith(o);
    }
    btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r, bool) override {
        SweepHit& h = hits->emplace_back();
        h.other = ActorOf(r.m_hitCollisionObject);
        // Inside a compound, Bullet names the child it hit in the triangle index.
        h.otherChild = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
        h.fraction = static_cast<float>(r.m_hitFraction);
        h.point = r.m_hitPointLocal;
        h.normal = r.m_hitNormalLocal;
        return m_closestHitFraction;
    }
};

// Whether Bullet's narrowphase passed over the actor this step (it does over a pair of such): a
// dynamic body asleep as the step began, or a static object (which Bullet keeps asleep).
// Kinematic bodies and triggers are never asleep.
bool AsleepForTheStep(const PhysicsActor& a) {
    return a.kind == PhysicsActor::Kind::Body ? a.asleep : !a.rb->isActive();
}

// One side of a contact: the collider of compound child `child` (the first when unknown) and
// what the other side is told it touched.
ContactSide SideOf(const PhysicsActor& actor, int child, const btRigidBody& rb) {
    ContactSide s;
    const bool known = child >= 0 && child < static_cast<int>(actor.colliders.size());
    Collider* c = known                     ? actor.colliders[child]
                  : actor.colliders.empty() ? nullptr
                                            : actor.colliders.front();
    s.collider = c;
    s.colliderObject = c ? &c->GetObject() : actor.object;
    s.bodyObject = actor.kind == PhysicsActor::Kind::Static ? nullptr : actor.attachedBody;
    if (s.bodyObject)
        s.touched = &actor.attachedRef;
    else if (c)
        s.touched = &actor.colliderObjects[known ? child : 0];
    else
        s.touched = &actor.objectRef;
    s.velocity = ToGlm(rb.getLinearVelocity());
    return s;
}

// Bullet's world, but for two walks. Before the collision pass, Bullet damps every dynamic body in
// the world and integrates where it would be without constraints, sleeping or not; a felled
// enemy asleep on the track cost that every step, and a level keeps most of its felled enemies
// so (over a hundred bodies late in a level). What that pass gives a sleeping body is never read:
// its bounds are refreshed only while it is awake (setForceUpdateAllAabbs(false)), where that
// prediction would be made again first; woken within a step, it is moved from its world pose;
// and damping is off (our drag is applied in Sync), so its velocity is not touched either.
//
// And before every step, Bullet works out each kinematic body's velocity from its last pose and
// its new one (a rotation between two matrices), even for one that did not move: most of a
// level's standing enemies' bones, its coins and bags. The answer depends only on the two poses,
// so a body whose pose is bit for bit the one it had at its last save, itself a save of a body
// that had not moved, would get the very numbers it holds already: it is skipped. Anything that
// places a kinematic body anew (see ForgetSavedMotion) makes its next save a full one.
class DynamicsWorld : public btDiscreteDynamicsWorld {
public:
    using btDiscreteDynamicsWorld::btDiscreteDynamicsWorld;
    static constexpr int kSavedStill = 1;  // in the body's second user index

protected:
    void saveKinematicState(btScalar timeStep) override {
        if (timeStep == btScalar(0)) return;  // Bullet's own save does nothing then either
        for (int i = 0; i < m_nonStaticRigidBodies.size(); ++i) {
            btRigidBody* body = m_nonStaticRigidBodies[i];
            if (!body->isKinematicObject() || body->getActivationState() == ISLAND_SLEEPING) continue;
            const bool still = std::memcmp(&body->getWorldTransform(), &body->getInterpolationWorldTransform(),
                                           sizeof(btTransform)) == 0;
            if (still && body->getUserIndex2() == kSavedStill) continue;
            body->saveKinematicState(timeStep);
            body->setUserIndex2(still ? kSavedStill : 0);
        }
    }

    void predictUnconstraintMotion(btScalar timeStep) override {
        for (int i = 0; i < m_nonStaticRigidBodies.size(); ++i) {
            btRigidBody* body = m_nonStaticRigidBodies[i];
            if (body->isStaticOrKinematicObject() || !body->isActive()) continue;
            body->applyDamping(timeStep);
            body->predictIntegratedTransform(timeStep, body->getInterpolationWorldTransform());
        }
    }
};

}  // namespace

struct PhysicsSystem::Impl {
    struct ColliderEntry {
        Ref<Collider> ref;
        Collider* collider;
        bool active = false;
        ColliderShape shape;
    };
    struct BodyEntry {
        Ref<Rigidbody> ref;
        Rigidbody* body;
        bool active = false;
    };
    struct JointEntry {
        Ref<Joint> ref;
        Joint* joint;
        Ref<Rigidbody> own;  // the body on the joint's own object
        std::unique_ptr<btTypedConstraint> constraint;
        PhysicsActor* a = nullptr;
        PhysicsActor* b = nullptr;
        uint32_t generationA = 0, generationB = 0;
        bool stowed = false;  // out of the world with a sleeping body of its own (SleepUnseen)
        Rigidbody* connectedSeen = nullptr;  // connectedBody when the joint was last looked at
    };

    // Bullet's default pools hold 4096 contact manifolds and 4096 collision algorithms, made and
    // touched up front: over 4 MB resident from the first collider, where a level uses a few
    // hundred of each. Past a pool, Bullet takes more from the heap, so a crowd is never refused.
    static btDefaultCollisionConstructionInfo PoolSizes() {
        btDefaultCollisionConstructionInfo info;
        info.m_defaultMaxPersistentManifoldPoolSize = kPoolSize;
        info.m_defaultMaxCollisionAlgorithmPoolSize = kPoolSize;
        return info;
    }
    static constexpr int kPoolSize = 1024;
    btDefaultCollisionConfiguration configuration{PoolSizes()};
    btCollisionDispatcher dispatcher{&configuration};
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    DynamicsWorld world{&dispatcher, &broadphase, &solver, &configuration};
    LayerFilter filter;
    glm::vec3 gravity{0.0f, -9.81f, 0.0f};

    std::vector<ColliderEntry> colliders;
    std::vector<BodyEntry> bodies;
    std::vector<std::unique_ptr<JointEntry>> joints;
    std::vector<PhysicsActor*> bodyOrder;        // body actors, parents first
    std::vector<PhysicsActor*> posed;            // static and trigger actors
    std::vector<PhysicsActor*> ordered;          // every actor, oldest first
    std::vector<SweepHit> sweepHits;             // reused from step to step
    std::vector<uint8_t> islandAwake;            // by Bullet's island tag, reused from step to step
    // Whether an island, or a group stowed out of the world, keeps a body in it: by Bullet's island
    // tag and by stow group, reused from step to step (flat, where a hash map was most of the
    // sleep's walk).
    std::vector<uint8_t> keptIsland, keptGroup;
    // Where each stowed group lies: a sphere around its bodies' places (their transforms) and one
    // around Bullet's poses of them, as they were when the group left the world.
    struct StowBound {
        glm::vec3 places{0.0f}, origins{0.0f};
        float placesReach = 0.0f, originsReach = 0.0f;
    };
    std::vector<StowBound> stowBounds;  // by stow group
    std::vector<int8_t> groupFar;       // by stow group, this step: unknown (-1), no, yes
    std::vector<PhysicsActor*> stowedNow;
    uint32_t nextStowGroup = 0;
    bool jointsDirty = true;  // something a joint hangs on may have changed since the last step
    // The joints whose connected body a step compares (a field set by code): those with a body in
    // the world, or not built. A joint with both bodies out of the world is looked at again with
    // every joint when either comes back (a change made meanwhile takes effect then).
    struct WatchedJoint {
        Joint* joint;
        JointEntry* entry;
    };
    std::vector<WatchedJoint> watchedJoints;
    // What is in Bullet's world (not out of it, see SetWakeFoci and SetSleepOutOfSight): every
    // actor oldest first, the static objects and triggers, the bodies parents first and the
    // dynamic ones of them; and every dynamic body, in the world or not, parents first. A step's
    // walks go over these, so a long level's far part costs them nothing. Rebuilt after a
    // regroup, a switch between kinematic and dynamic, or an actor leaving or coming back.
    std::vector<PhysicsActor*> present, presentPosed, presentBodies, presentDynamic, dynamicBodies;
    // The dynamic bodies out of the world, parents first, with what the sleep asks of each every
    // step held side by side: a long level's trail of them is walked without touching their
    // actors unless their group comes within reach. What is copied here cannot change while the
    // body is out (it changes only as the body comes back, which rebuilds these lists).
    struct StowedBody {
        const Rigidbody* body;
        const Transform* transform;
        uint64_t version;  // its actor's, as it left
        uint32_t group;
        PhysicsActor* actor;
    };
    std::vector<StowedBody> stowedBodies;
    bool presentDirty = true;
    void RefreshPresent() {
        if (!presentDirty) return;
        presentDirty = false;
        present.clear();
        presentPosed.clear();
        for (PhysicsActor* a : ordered)
            if (!a->dormant) {
                present.push_back(a);
                if (a->kind != PhysicsActor::Kind::Body) presentPosed.push_back(a);
            }
        presentBodies.clear();
        presentDynamic.clear();
        dynamicBodies.clear();
        stowedBodies.clear();
        for (PhysicsActor* a : bodyOrder) {
            if (!a->kinematic) dynamicBodies.push_back(a);
            if (a->dormant && !a->kinematic)
                stowedBodies.push_back({a->body, a->transform, a->version, a->stowGroup, a});
            if (a->dormant) continue;
            presentBodies.push_back(a);
            if (!a->kinematic) presentDynamic.push_back(a);
        }
    }
    // One of those lists, up to date.
    const std::vector<PhysicsActor*>& Fresh(const std::vector<PhysicsActor*>& list) {
        RefreshPresent();
        return list;
    }
    // The dynamic bodies in the world that were awake after the last step, or asleep by the
    // sleep's doing (those are woken when seen), in the order of presentDynamic: the only ones the
    // sleep's first walks act on. Nothing between a step's write-back and the next step's sleep
    // wakes or lulls a body but a regroup, which makes the list unknown.
    std::vector<PhysicsActor*> stirring;
    bool stirringKnown = false;
    // The actor leaves Bullet's world or comes back into it.
    void SetDormant(PhysicsActor& a, bool dormant) {
        a.dormant = dormant;
        presentDirty = true;
    }
    // Whether code changed what the actor's shapes are built from (a collider's fields, or the
    // scale of the object: only one that moved can have been scaled) since they were built. Asked
    // of what is in the world every step, and of what comes back as it comes back.
    static bool Reshaped(PhysicsActor& a) {
        const Transform& t = *a.transform;
        if (t.Version() != a.version && t.LossyScale() != a.builtScale) {
            a.shapes.clear();  // so that Regroup rebuilds it
            a.colliders.clear();
            return true;
        }
        for (size_t i = 0; i < a.colliders.size(); ++i)
            if (!(a.colliders[i]->Shape() == a.shapes[i])) return true;
        return false;
    }
    std::vector<PhysicsActor*> movers;  // kinematic bodies and triggers, oldest first
    bool moversDirty = true;
    // What follows its transform rather than Bullet: kinematic bodies and triggers, oldest first
    // as every actor is walked. Rebuilt after a regroup or a switch between kinematic and dynamic.
    const std::vector<PhysicsActor*>& Movers() {
        if (moversDirty) {
            moversDirty = false;
            movers.clear();
            for (PhysicsActor* a : ordered)
                if (a->kind == PhysicsActor::Kind::Trigger || (a->kind == PhysicsActor::Kind::Body && a->kinematic))
                    movers.push_back(a);
        }
        return movers;
    }
    // How far the foci have gone since the level began: at every step, the furthest any one of
    // them moved. A new set of foci (another count) starts a new epoch.
    double fociTravel = 0.0;
    uint32_t fociEpoch = 1;
    std::vector<glm::vec3> lastFoci;
    glm::vec3 awakeLo{0.0f}, awakeHi{0.0f};  // the box around the awake dynamic bodies
    struct Awake {
        glm::vec3 at;
        float reach;
    };
    std::vector<Awake> awake;  // where each of them is

    // Whether an awake dynamic body comes within `limit` of the sphere of `reach` around `at`: the
    // box around them first, so that what is further than `within` from all of them costs one
    // test, then body by body up to the first that is near. (The same answer as comparing the
    // nearest one's distance with `limit`, without walking every awake body for a sleeping one
    // that lies among them.)
    bool AwakeWithin(const glm::vec3& at, float reach, float within, float limit) const {
        if (awakeLo.x > awakeHi.x) return false;
        const float box = glm::length(glm::max(glm::max(awakeLo - at, at - awakeHi), 0.0f)) - reach;
        if (box > within) return box <= limit;
        for (const Awake& w : awake)
            if (glm::length(w.at - at) - w.reach - reach <= limit) return true;
        return false;
    }
    bool dirty = false;
    uint32_t nextId = 1;
    float stepSeconds = 1.0f / 60.0f;

    void DropJointsOf(const PhysicsActor* actor) {
        for (auto& j : joints)
            if (j->constraint && (j->a == actor || j->b == actor)) {
                world.removeConstraint(j->constraint.get());
                j->constraint.reset();
                j->a = j->b = nullptr;
            }
    }
};

PhysicsSystem::PhysicsSystem() : _impl(std::make_unique<Impl>()) {
    for (uint32_t& m : _layerMasks) m = ~0u;
    _impl->filter.masks = _layerMasks;
    _impl->world.getPairCache()->setOverlapFilterCallback(&_impl->filter);
    _impl->world.setGravity(ToBt(_impl->gravity));
    // Static objects get their bounds refreshed when they are moved (Sync does it) and sleeping
    // bodies keep theirs, so Bullet refreshes only what is awake.
    _impl->world.setForceUpdateAllAabbs(false);
}

PhysicsSystem::~PhysicsSystem() {
    for (auto& j : _impl->joints)
        if (j->constraint) _impl->world.removeConstraint(j->constraint.get());
    for (auto& [key, actor] : _actors)
        if (actor->rb) _impl->world.removeRigidBody(actor->rb.get());
}

PhysicsSystem& PhysicsSystem::Of(World& world) {
    return world.EnsureSystem<PhysicsSystem>(Slots::Physics);
}

void PhysicsSystem::Register(Collider& collider) {
    _impl->colliders.push_back({Ref<Collider>(collider), &collider, false, collider.Shape()});
    _impl->dirty = true;
}
void PhysicsSystem::Register(Rigidbody& body) {
    _impl->bodies.push_back({Ref<Rigidbody>(body), &body, false});
    _impl->dirty = true;
}
void PhysicsSystem::Register(Joint& joint) {
    auto entry = std::make_unique<Impl::JointEntry>();
    entry->ref = Ref<Joint>(joint);
    entry->joint = &joint;
    _impl->joints.push_back(std::move(entry));
    _impl->jointsDirty = true;
}

void PhysicsSystem::SetGravity(const glm::vec3& gravity) {
    _impl->gravity = gravity;
    _impl->world.setGravity(ToBt(gravity));
    for (PhysicsActor* a : _impl->bodyOrder)
        if (a->useGravity && !a->kinematic) a->rb->setGravity(ToBt(gravity));
}
glm::vec3 PhysicsSystem::Gravity() const {
    return _impl->gravity;
}

void PhysicsSystem::SetLayerCollision(int layerA, int layerB, bool collide) {
    if (layerA < 0 || layerA > 31 || layerB < 0 || layerB > 31)
        throw std::out_of_range("SetLayerCollision: layers are 0 to 31, got " + std::to_string(layerA) +
                                " and " + std::to_string(layerB));
    auto set = [&](int a, int b) {
        if (collide)
            _layerMasks[a] |= 1u << b;
        else
            _layerMasks[a] &= ~(1u << b);
    };
    set(layerA, layerB);
    set(layerB, layerA);
    _layersChanged = true;
}

bool PhysicsSystem::LayersCollide(int layerA, int layerB) const {
    if (layerA < 0 || layerA > 31 || layerB < 0 || layerB > 31) return false;
    return (_layerMasks[layerA] >> layerB) & 1u;
}

size_t PhysicsSystem::JointCount() const {
    size_t n = 0;
    for (auto& j : _impl->joints) n += j->constraint ? 1 : 0;
    return n;
}

PhysicsSystem::Census PhysicsSystem::TakeCensus() const {
    auto& im = *_impl;
    Census c;
    for (const PhysicsActor* a : im.ordered) {
        if (a->dormant)
            ++c.dormant;
        else if (a->kind == PhysicsActor::Kind::Body && !a->kinematic)
            ++(a->rb->isActive() ? c.awakeDynamic : c.sleepingDynamic);
        else if (a->kind != PhysicsActor::Kind::Static)
            ++c.kinematic;
    }
    c.pairs = static_cast<size_t>(im.broadphase.getOverlappingPairCache()->getNumOverlappingPairs());
    for (int i = 0; i < im.dispatcher.getNumManifolds(); ++i)
        c.touchingManifolds += im.dispatcher.getManifoldByIndexInternal(i)->getNumContacts() > 0 ? 1 : 0;
    for (int i = 0; i < im.world.getNumConstraints(); ++i)
        c.solvedConstraints += im.world.getConstraint(i)->isEnabled() ? 1 : 0;
    return c;
}

// ---- The frame -----------------------------------------------------------------------------

void PhysicsSystem::Step(World& world) {
    const FrameTime& time = world.Time();
    const double fixed = time.fixedDeltaTime > 0.0f ? time.fixedDeltaTime : 1.0 / 60.0;
    _accumulator += time.deltaTime;
    int steps = 0;
    // A little slack so that a frame of exactly one fixed step never comes out short by rounding.
    while (_accumulator + 1e-7 >= fixed && steps < _maxStepsPerFrame) {
        _accumulator -= fixed;
        FixedStep(world);
        ++steps;
    }
    if (_accumulator >= fixed || _accumulator < 0.0) _accumulator = 0.0;
}

void PhysicsSystem::FixedStep(World& world) {
    const float fixed = world.Time().fixedDeltaTime > 0.0f ? world.Time().fixedDeltaTime : 1.0f / 60.0f;
    _impl->stepSeconds = fixed;
    Sync();
    _impl->world.stepSimulation(fixed, 0, fixed);
    ++_fixedSteps;
    WriteBack();
    SweepContacts();
    GatherContacts();
    _reporter.Report(world);
}

void PhysicsSystem::ObjectsDestroyed(World&) {
    auto& im = *_impl;
    im.jointsDirty = true;
    size_t before = im.colliders.size() + im.bodies.size();
    std::erase_if(im.colliders, [](const Impl::ColliderEntry& e) { return !e.ref.Alive(); });
    std::erase_if(im.bodies, [](const Impl::BodyEntry& e) { return !e.ref.Alive(); });
    for (auto& j : im.joints)
        if (!j->ref.Alive() && j->constraint) {
            im.world.removeConstraint(j->constraint.get());
            j->constraint.reset();
        }
    std::erase_if(im.joints, [](const std::unique_ptr<Impl::JointEntry>& j) { return !j->ref.Alive(); });
    if (im.colliders.size() + im.bodies.size() != before) Regroup();
}

void PhysicsSystem::Sync() {
    auto& im = *_impl;
    // What was destroyed has left already: the world tells every system once it has destroyed
    // anything (ObjectsDestroyed), and nothing else frees a component. Which components are on
    // changes only with an Enabled or Disabled hook of theirs; without one since the last step,
    // every body and collider is as Regroup last found it.
    const bool switched = _activityChanged;
    _activityChanged = false;
    if (switched)
        for (auto& e : im.bodies) {
            bool active = e.body->IsActiveAndEnabled();
            if (active != e.active) im.dirty = true;
        }
    if (switched)
        for (auto& e : im.colliders)
            if (e.collider->IsActiveAndEnabled() != e.active) im.dirty = true;
    // A collider switched off is looked at when it is switched on (Regroup reads every shape); one
    // on an actor out of the world, when the actor comes back (UpdateDormancy).
    for (PhysicsActor* actor : im.Fresh(im.present))
        if (Impl::Reshaped(*actor)) im.dirty = true;
    if (im.dirty) Regroup();
    UpdateDormancy();
    if (im.dirty) Regroup();  // something came back reshaped

    if (_layersChanged) {
        // Pairs already found stay in the broadphase; taking every object out and back in drops them.
        _layersChanged = false;
        for (PhysicsActor* actor : im.ordered) {
            if (actor->dormant) continue;  // added back with the same filter when it wakes
            short group = actor->rb->getBroadphaseHandle()->m_collisionFilterGroup;
            short mask = actor->rb->getBroadphaseHandle()->m_collisionFilterMask;
            im.world.removeRigidBody(actor->rb.get());
            im.world.addRigidBody(actor->rb.get(), group, mask);
        }
    }

    const float dt = im.stepSeconds;
    // Bodies out of the world are UpdateDormancy's: a kinematic one has what code asked of it
    // dropped there, and a sleeping one asked anything is back in the world by now.
    for (PhysicsActor* a : im.Fresh(im.presentBodies)) {
        Rigidbody& b = *a->body;
        btRigidBody& rb = *a->rb;
        const Transform& t = *a->transform;
        if (b.isKinematic != a->kinematic) {
            // Bullet keeps kinematic and dynamic bodies on different lists: out and back in.
            im.jointsDirty = true;
            im.moversDirty = true;
            im.presentDirty = true;
            im.world.removeRigidBody(&rb);
            a->kinematic = b.isKinematic;
            a->hasSweptFrom = false;  // its pose may be placed anew below: no way to sweep
            if (a->kinematic) {
                rb.setMassProps(0.0f, btVector3(0, 0, 0));
                // Kinematic, not static: Bullet only works out the velocity of moving bodies.
                rb.setCollisionFlags((rb.getCollisionFlags() & ~btCollisionObject::CF_STATIC_OBJECT) |
                                     btCollisionObject::CF_KINEMATIC_OBJECT);
                rb.setLinearVelocity(btVector3(0, 0, 0));
                rb.setAngularVelocity(btVector3(0, 0, 0));
                rb.forceActivationState(DISABLE_DEACTIVATION);
            } else {
                rb.setCollisionFlags(rb.getCollisionFlags() & ~btCollisionObject::CF_KINEMATIC_OBJECT);
                // Bullet's kinematic velocity is the last move over one step; a pose set by code
                // (a teleport) would turn into a flying start.
                rb.setLinearVelocity(btVector3(0, 0, 0));
                rb.setAngularVelocity(btVector3(0, 0, 0));
                a->mass = -1.0f;  // mass properties below
                rb.forceActivationState(ACTIVE_TAG);
                rb.setDeactivationTime(0.0f);
            }
            glm::vec3 p = t.Position();
            glm::quat q = t.Rotation();
            btTransform pose = Pose(p + q * a->comOffset, q);
            rb.setWorldTransform(pose);
            rb.setInterpolationWorldTransform(pose);
            ForgetSavedMotion(rb);
            im.world.addRigidBody(&rb, 1, -1);
            a->version = t.Version();
        }
        if (!a->kinematic) {
            float mass = std::max(b.mass, kMinimumMass);
            if (mass != a->mass) {
                rb.setMassProps(mass, BoxInertia(*a->shape, mass));
                rb.updateInertiaTensor();
                a->mass = mass;
                a->useGravity = !b.useGravity;  // forces the gravity below
            }
            if (b.useGravity != a->useGravity) {
                a->useGravity = b.useGravity;
                rb.setGravity(b.useGravity ? ToBt(im.gravity) : btVector3(0, 0, 0));
            }
        }
        if (b.constraints != a->constraints) {
            a->constraints = b.constraints;
            auto free = [&](RigidbodyConstraints f) { return HasFlag(b.constraints, f) ? 0.0f : 1.0f; };
            rb.setLinearFactor(btVector3(free(RigidbodyConstraints::FreezePositionX),
                                         free(RigidbodyConstraints::FreezePositionY),
                                         free(RigidbodyConstraints::FreezePositionZ)));
            rb.setAngularFactor(btVector3(free(RigidbodyConstraints::FreezeRotationX),
                                          free(RigidbodyConstraints::FreezeRotationY),
                                          free(RigidbodyConstraints::FreezeRotationZ)));
            rb.activate(true);
        }

        if (t.Version() != a->version) {
            // Kinematic bodies follow their transforms (Bullet works out their velocity from the
            // move); a dynamic body whose transform code moved is teleported there. One whose
            // transform has not changed since the last step is where Bullet has it already.
            const glm::quat q = t.Rotation();
            rb.setWorldTransform(Pose(t.Position() + q * a->comOffset, q));
            if (!a->kinematic) {
                rb.setInterpolationWorldTransform(rb.getWorldTransform());
                rb.activate(true);
            }
            a->version = t.Version();
        }

        if (a->kinematic) {
            DropRequests(b);
            a->asleep = false;
            continue;
        }
        bool wake = b._wake;
        // A frozen axis keeps no velocity either.
        if (b._hasVelocity) rb.setLinearVelocity(ToBt(b._setVelocity) * rb.getLinearFactor());
        if (b._hasAngularVelocity) rb.setAngularVelocity(ToBt(b._setAngularVelocity) * rb.getAngularFactor());
        const glm::vec3 impulse = b._pendingImpulse + b._pendingVelocityChange * a->mass;
        const glm::vec3 force = b._pendingForce + b._pendingAcceleration * a->mass;
        if (impulse != glm::vec3(0.0f)) rb.applyCentralImpulse(ToBt(impulse));
        if (force != glm::vec3(0.0f)) rb.applyCentralForce(ToBt(force));
        wake = wake || b._hasVelocity || b._hasAngularVelocity || impulse != glm::vec3(0.0f) ||
               force != glm::vec3(0.0f);
        DropRequests(b);
        if (wake) rb.activate(true);
        // Drag as a rate: v / (1 + drag × dt), so any drag slows a body without ever reversing it.
        if (rb.isActive()) {
            if (b.drag > 0.0f) rb.setLinearVelocity(rb.getLinearVelocity() / (1.0f + b.drag * dt));
            if (b.angularDrag > 0.0f)
                rb.setAngularVelocity(rb.getAngularVelocity() / (1.0f + b.angularDrag * dt));
        }
        // Nothing wakes a body between here and Bullet's narrowphase.
        a->asleep = !rb.isActive();
    }

    for (PhysicsActor* a : im.Fresh(im.presentPosed)) {
        const Transform& t = *a->transform;
        if (t.Version() == a->version) continue;
        btTransform pose = Pose(t.Position(), t.Rotation());
        a->rb->setWorldTransform(pose);
        if (a->kind == PhysicsActor::Kind::Static) {
            a->rb->setInterpolationWorldTransform(pose);
            im.world.updateSingleAabb(a->rb.get());
        }
        a->version = t.Version();
    }

    // Joints: built once both bodies are in the world, rebuilt when either body was.
    // What a joint hangs on changes only with its bodies (rebuilt, switched between kinematic and
    // dynamic, stowed or back), with a component switched on or off, with something destroyed,
    // or with its connected body set anew: with none of those since the last step, every joint
    // is as that step left it, but for one whose connected body was set (looked for among the
    // joints with a body in the world; the others are looked at when one comes back).
    const bool allJoints = im.jointsDirty || switched;
    im.jointsDirty = false;
    const auto resolve = [&](Impl::JointEntry& e) {
        Joint& j = *e.joint;
        e.connectedSeen = j.connectedBody.Raw();
        if (!e.own.Alive()) e.own = Ref<Rigidbody>(j.GetObject().GetComponent<Rigidbody>());
        Rigidbody* own = j.IsActiveAndEnabled() ? e.own.TryGet() : nullptr;
        Rigidbody* other = j.IsActiveAndEnabled() ? j.connectedBody.TryGet() : nullptr;
        PhysicsActor* a = own ? own->_actor : nullptr;
        PhysicsActor* b = other ? other->_actor : nullptr;
        if (!a || !b || a == b) {
            if (e.constraint) {
                im.world.removeConstraint(e.constraint.get());
                e.constraint.reset();
            }
            return;
        }
        // A joint of a sleeping body taken out of the world (see SleepUnseen) is out with it: the
        // solver would otherwise take up a body it has no island for.
        const bool stowed = (a->dormant && !a->kinematic) || (b->dormant && !b->kinematic);
        if (e.constraint && e.a == a && e.b == b && e.generationA == a->generation &&
            e.generationB == b->generation) {
            if (stowed != e.stowed) {
                if (stowed)
                    im.world.removeConstraint(e.constraint.get());
                else
                    im.world.addConstraint(e.constraint.get(), !j.enableCollision);
                e.stowed = stowed;
            }
            EnableUnlessBothKinematic(*e.constraint, *a, *b);
            return;
        }
        if (e.constraint) {
            im.world.removeConstraint(e.constraint.get());
            e.constraint.reset();
        }
        const Transform& ta = *a->transform;
        const Transform& tb = *b->transform;
        if (!j._hasBindPose) {
            glm::quat localFrame;
            if (auto* hinge = dynamic_cast<HingeJoint*>(&j)) {
                // Bullet's hinge turns about the frame's z axis.
                glm::quat xy = BasisXY(hinge->axis, glm::vec3(0, 1, 0));
                localFrame = xy * glm::angleAxis(glm::half_pi<float>(), glm::vec3(0, 1, 0));  // z = axis
            } else if (auto* character = dynamic_cast<CharacterJoint*>(&j)) {
                localFrame = BasisXY(character->axis, character->swingAxis);
            } else {
                localFrame = BasisXY(j.axis, glm::vec3(0, 1, 0));
            }
            glm::vec3 worldAnchor = ta.TransformPoint(j.anchor);
            glm::quat worldFrame = ta.Rotation() * localFrame;
            j._bindPositionA = glm::inverse(ta.Rotation()) * (worldAnchor - ta.Position());
            j._bindRotationA = glm::inverse(ta.Rotation()) * worldFrame;
            j._bindPositionB = glm::inverse(tb.Rotation()) * (worldAnchor - tb.Position());
            j._bindRotationB = glm::inverse(tb.Rotation()) * worldFrame;
            j._hasBindPose = true;
        }
        btTransform frameA = Pose(j._bindPositionA - a->comOffset, j._bindRotationA);
        btTransform frameB = Pose(j._bindPositionB - b->comOffset, j._bindRotationB);
        if (auto* hinge = dynamic_cast<HingeJoint*>(&j)) {
            auto c = std::make_unique<btHingeConstraint>(*a->rb, *b->rb, frameA, frameB);
            if (hinge->useLimits)
                c->setLimit(glm::radians(std::min(hinge->minLimit, hinge->maxLimit)),
                            glm::radians(std::max(hinge->minLimit, hinge->maxLimit)), 0.9f, 0.6f);
            e.constraint = std::move(c);
        } else {
            auto c = std::make_unique<btConeTwistConstraint>(*a->rb, *b->rb, frameA, frameB);
            float twist = 20.0f, swing1 = 40.0f, swing2 = 40.0f;
            if (auto* character = dynamic_cast<CharacterJoint*>(&j)) {
                twist = character->twistLimit;
                swing1 = character->swing1Limit;
                swing2 = character->swing2Limit;
            }
            // Bullet's span 1 is about the frame's z axis, span 2 about its y axis (the swing axis).
            c->setLimit(glm::radians(std::abs(swing2)), glm::radians(std::abs(swing1)),
                        glm::radians(std::abs(twist)));
            e.constraint = std::move(c);
        }
        e.stowed = stowed;
        if (!stowed) im.world.addConstraint(e.constraint.get(), !j.enableCollision);
        EnableUnlessBothKinematic(*e.constraint, *a, *b);
        e.a = a;
        e.b = b;
        e.generationA = a->generation;
        e.generationB = b->generation;
    };
    if (allJoints) {
        im.watchedJoints.clear();
        for (auto& jp : im.joints) {
            resolve(*jp);
            if (!jp->constraint || !jp->a->dormant || !jp->b->dormant)
                im.watchedJoints.push_back({jp->joint, jp.get()});
        }
    } else {
        for (const Impl::WatchedJoint& w : im.watchedJoints)
            if (w.joint->connectedBody.Raw() != w.entry->connectedSeen) resolve(*w.entry);
    }
}

void PhysicsSystem::Regroup() {
    auto& im = *_impl;
    im.dirty = false;
    im.jointsDirty = true;  // bodies may have been rebuilt, added or taken away

    std::unordered_map<const Object*, Rigidbody*> bodyOn;
    for (auto& e : im.bodies) {
        e.active = e.ref.Alive() && e.body->IsActiveAndEnabled();
        if (e.active) bodyOn.emplace(&e.body->GetObject(), e.body);
    }
    using Key = std::pair<int, const void*>;
    // Groups in registration order (bodies first), so that Bullet sees the same objects in the
    // same order on every run: the simulation and the order of contact reports repeat exactly.
    struct Group {
        Key key;
        std::vector<Impl::ColliderEntry*> entries;
        Rigidbody* attached = nullptr;  // a trigger's body
    };
    std::vector<Group> groups;
    std::map<Key, size_t> groupIndex;
    auto group = [&](Key key) -> Group& {
        auto [it, added] = groupIndex.emplace(key, groups.size());
        if (added) groups.push_back({key, {}, nullptr});
        return groups[it->second];
    };
    for (auto& e : im.bodies)
        if (e.active) group({static_cast<int>(PhysicsActor::Kind::Body), e.body});
    for (auto& e : im.colliders) {
        e.active = e.ref.Alive() && e.collider->IsActiveAndEnabled();
        e.shape = e.collider->Shape();
        if (!e.active) continue;
        Rigidbody* owner = nullptr;
        for (const Transform* t = &e.collider->GetTransform(); t && !owner; t = t->Parent()) {
            auto it = bodyOn.find(&t->GetObject());
            if (it != bodyOn.end()) owner = it->second;
        }
        Key key = e.shape.isTrigger ? Key{static_cast<int>(PhysicsActor::Kind::Trigger), e.collider}
                  : owner           ? Key{static_cast<int>(PhysicsActor::Kind::Body), owner}
                          : Key{static_cast<int>(PhysicsActor::Kind::Static), &e.collider->GetObject()};
        Group& g = group(key);
        g.entries.push_back(&e);
        if (e.shape.isTrigger) g.attached = owner;
    }

    // Bullet takes an object out of its arrays by moving the last one into its place, so the
    // order of removals decides the order it steps the rest in. The actors are keyed by address;
    // removing them in creation order keeps a run the same wherever the allocator put them.
    std::vector<decltype(_actors)::iterator> gone;
    for (auto it = _actors.begin(); it != _actors.end(); ++it)
        if (!groupIndex.count(it->first)) gone.push_back(it);
    std::sort(gone.begin(), gone.end(), [](const auto& x, const auto& y) { return x->second->id < y->second->id; });
    for (auto it : gone) {
        PhysicsActor& a = *it->second;
        im.DropJointsOf(&a);
        im.world.removeRigidBody(a.rb.get());
        for (auto& e : im.bodies)
            if (e.body == a.body && e.ref.Alive()) e.body->_actor = nullptr;
        _actors.erase(it);
    }

    for (Group& g : groups) {
        const Key& key = g.key;
        auto& entries = g.entries;
        auto& slot = _actors[key];
        bool fresh = !slot;
        if (fresh) {
            slot = std::make_unique<PhysicsActor>();
            slot->kind = static_cast<PhysicsActor::Kind>(key.first);
            slot->id = im.nextId++;
        }
        PhysicsActor& a = *slot;
        if (a.kind == PhysicsActor::Kind::Body) {
            a.body = const_cast<Rigidbody*>(static_cast<const Rigidbody*>(key.second));
            a.object = &a.body->GetObject();
            a.attachedBody = a.object;
            a.body->_actor = &a;
        } else if (a.kind == PhysicsActor::Kind::Trigger) {
            a.object = &entries.front()->collider->GetObject();
            Rigidbody* owner = g.attached;
            a.attachedBody = owner ? &owner->GetObject() : nullptr;
            a.owner = owner;
        } else {
            a.object = const_cast<Object*>(static_cast<const Object*>(key.second));
            a.attachedBody = nullptr;
        }
        a.transform = &a.object->GetTransform();
        a.objectRef.Reset(a.object);
        a.attachedRef.Reset(a.attachedBody);
        bool same = !fresh && a.colliders.size() == entries.size() && a.shapes.size() == entries.size();
        for (size_t i = 0; same && i < entries.size(); ++i)
            same = a.colliders[i] == entries[i]->collider && a.shapes[i] == entries[i]->shape;
        if (same) continue;

        // (Re)build the compound. A body keeps its velocity across a rebuild.
        glm::vec3 velocity(0.0f), angular(0.0f);
        if (a.rb) {
            // Only a simulated body's velocity is its own; a kinematic one's is its last move.
            if (a.kind == PhysicsActor::Kind::Body && !a.kinematic) {
                velocity = ToGlm(a.rb->getLinearVelocity());
                angular = ToGlm(a.rb->getAngularVelocity());
            }
            im.DropJointsOf(&a);
            im.world.removeRigidBody(a.rb.get());
        }
        const Transform& t = *a.transform;
        const glm::vec3 p = t.Position();
        const glm::quat q = t.Rotation();
        const glm::quat qi = glm::inverse(q);
        a.builtScale = t.LossyScale();

        a.colliders.clear();
        a.colliderObjects.clear();
        a.shapes.clear();
        a.childShapes.clear();
        std::vector<btTransform> locals;
        glm::vec3 weighted(0.0f);
        float volume = 0.0f;
        for (Impl::ColliderEntry* e : entries) {
            const Transform& ct = e->collider->GetTransform();
            glm::vec3 scale = AbsScale(ct);
            glm::vec3 centre = ct.TransformPoint(e->shape.center);
            glm::vec3 lp = qi * (centre - p);
            glm::quat lq = qi * ct.Rotation();
            a.colliders.push_back(e->collider);
            a.colliderObjects.push_back(Ref<Object>(&e->collider->GetObject()));
            a.shapes.push_back(e->shape);
            a.childShapes.push_back(MakeShape(e->shape, scale));
            locals.push_back(Pose(lp, lq));
            float v = Volume(e->shape, scale);
            weighted += lp * v;
            volume += v;
        }
        a.comOffset =
            (a.kind == PhysicsActor::Kind::Body && volume > 0.0f) ? weighted / volume : glm::vec3(0.0f);
        a.hollow = entries.empty();
        a.bare = false;
        if (a.hollow) {
            a.shape = std::make_unique<btSphereShape>(kHollowRadius);
        } else if (entries.size() == 1 &&
                   IsIdentity(btTransform(locals[0].getBasis(), locals[0].getOrigin() - ToBt(a.comOffset)))) {
            a.shape = std::move(a.childShapes[0]);
            a.bare = true;
        } else {
            auto compound = std::make_unique<btCompoundShape>(entries.size() > 8);
            for (size_t i = 0; i < a.childShapes.size(); ++i) {
                btTransform local = locals[i];
                local.setOrigin(local.getOrigin() - ToBt(a.comOffset));
                compound->addChildShape(local, a.childShapes[i].get());
            }
            a.shape = std::move(compound);
        }

        {
            btVector3 lo, hi, centre;
            btScalar radius;
            a.shape->getAabb(btTransform::getIdentity(), lo, hi);
            const btVector3 size = hi - lo;
            a.width = static_cast<float>(std::min({size.x(), size.y(), size.z()}));
            a.shape->getBoundingSphere(centre, radius);
            a.reach = static_cast<float>(centre.length() + radius);
        }
        a.hasSweptFrom = false;
        a.fromFoci.epoch = 0;  // its reach may have changed

        btTransform pose = Pose(p + q * a.comOffset, q);
        btRigidBody::btRigidBodyConstructionInfo info(0.0f, nullptr, a.shape.get());
        info.m_startWorldTransform = pose;
        info.m_friction = 0.6f;
        a.rb = std::make_unique<btRigidBody>(info);
        a.rb->setUserPointer(&a);
        a.rb->setInterpolationWorldTransform(pose);
        im.SetDormant(a, false);  // a rebuilt body starts in the world
        a.generation++;
        a.version = t.Version();
        if (a.kind == PhysicsActor::Kind::Body) {
            Rigidbody& b = *a.body;
            a.kinematic = b.isKinematic;
            a.constraints = RigidbodyConstraints::None;
            a.useGravity = true;
            a.rb->setFlags(a.rb->getFlags() | BT_DISABLE_WORLD_GRAVITY);
            if (a.kinematic) {
                a.rb->setCollisionFlags((a.rb->getCollisionFlags() & ~btCollisionObject::CF_STATIC_OBJECT) |
                                        btCollisionObject::CF_KINEMATIC_OBJECT);
                a.rb->setActivationState(DISABLE_DEACTIVATION);
                a.mass = 0.0f;
            } else {
                float mass = std::max(b.mass, kMinimumMass);
                a.rb->setMassProps(mass, BoxInertia(*a.shape, mass));
                a.rb->updateInertiaTensor();
                a.mass = mass;
                a.useGravity = b.useGravity;
                a.rb->setGravity(b.useGravity ? ToBt(im.gravity) : btVector3(0, 0, 0));
                a.rb->setLinearVelocity(ToBt(velocity));
                a.rb->setAngularVelocity(ToBt(angular));
            }
            a.rb->setDamping(0.0f, 0.0f);
            // Bodies slower than this for two seconds sleep: a felled ragdoll or a spent money bag
            // lying still costs nothing until something touches it again.
            a.rb->setSleepingThresholds(0.4f, 0.5f);
        } else if (a.kind == PhysicsActor::Kind::Trigger) {
            a.rb->setCollisionFlags((a.rb->getCollisionFlags() & ~btCollisionObject::CF_STATIC_OBJECT) |
                                    btCollisionObject::CF_NO_CONTACT_RESPONSE |
                                    btCollisionObject::CF_KINEMATIC_OBJECT);
            a.rb->setActivationState(DISABLE_DEACTIVATION);
        }
        im.world.addRigidBody(a.rb.get(), 1, -1);
    }

    im.ordered.clear();
    for (auto& [key, actor] : _actors) {
        int depth = 0;
        for (const Transform* t = actor->transform->Parent(); t; t = t->Parent()) ++depth;
        actor->depth = depth;
        im.ordered.push_back(actor.get());
    }
    std::sort(im.ordered.begin(), im.ordered.end(),
              [](const PhysicsActor* x, const PhysicsActor* y) { return x->id < y->id; });
    im.bodyOrder.clear();
    im.posed.clear();
    for (PhysicsActor* a : im.ordered)
        (a->kind == PhysicsActor::Kind::Body ? im.bodyOrder : im.posed).push_back(a);
    std::stable_sort(im.bodyOrder.begin(), im.bodyOrder.end(),
                     [](const PhysicsActor* x, const PhysicsActor* y) { return x->depth < y->depth; });
    im.moversDirty = true;
    im.presentDirty = true;
    im.stirringKnown = false;
}

void PhysicsSystem::WriteBack() {
    auto& im = *_impl;
    // A body out of the world is asleep (it left so, and nothing wakes it there).
    im.stirring.clear();
    for (PhysicsActor* a : im.Fresh(im.presentDynamic)) {
        if (!a->rb->isActive()) {
            if (a->dozing) im.stirring.push_back(a);
            continue;
        }
        im.stirring.push_back(a);
        const btTransform& pose = a->rb->getWorldTransform();
        glm::quat q = glm::normalize(ToGlm(pose.getRotation()));
        glm::vec3 p = ToGlm(pose.getOrigin()) - q * a->comOffset;
        a->transform->SetPositionAndRotation(p, q);
    }
    // Versions after every write: a child's version moves with its parent's write too. A body out
    // of the world keeps the version it had: its transform changes only when code moves it, and
    // that is what the next step looks for (a stowed body is asked back, a kinematic one is
    // placed where its transform is when it comes back).
    for (PhysicsActor* a : im.Fresh(im.presentBodies)) a->version = a->transform->Version();
    im.stirringKnown = true;
}

void PhysicsSystem::SweepContacts() {
    auto& im = *_impl;
    auto& out = _reporter.Manifolds();
    // Bullet moves dynamic bodies itself; what follows its transform is what can jump.
    for (PhysicsActor* a : im.Movers()) {
        const Rigidbody* driver = a->kind == PhysicsActor::Kind::Body ? (a->kinematic ? a->body : nullptr)
                                  : a->kind == PhysicsActor::Kind::Trigger ? a->owner
                                                                           : nullptr;
        // A dynamic body's or a static object's last pose is never swept from (a body switched to
        // kinematic starts afresh), nor is one out of the world (it starts afresh when it comes
        // back); a trigger keeps its pose for the body it may be given.
        if ((!driver && a->kind != PhysicsActor::Kind::Trigger) || a->dormant) continue;
        const btTransform to = a->rb->getWorldTransform();
        const btTransform from = a->sweptFrom;
        const bool had = a->hasSweptFrom;
        a->sweptFrom = to;
        a->hasSweptFrom = true;
        if (!driver || !driver->continuousContacts || !had || a->hollow || a->dormant) continue;
        // How far any point of its surface went: the centre's way plus what the turn adds at
        // its reach.
        const btScalar turn = (to.getRotation() * from.getRotation().inverse()).getAngleShortestPath();
        const float moved =
            static_cast<float>((to.getOrigin() - from.getOrigin()).length() + turn * a->reach);
        if (moved <= kSweepShare * a->width) continue;

        // Every child is convex (boxes, spheres, capsules); each is swept on its own way.
        const auto* compound = a->bare ? nullptr : static_cast<const btCompoundShape*>(a->shape.get());
        const int children = compound ? compound->getNumChildShapes() : 1;
        for (int child = 0; child < children; ++child) {
            const auto* shape =
                static_cast<const btConvexShape*>(compound ? compound->getChildShape(child) : a->shape.get());
            const btTransform& local =
                compound ? compound->getChildTransform(child) : btTransform::getIdentity();
            im.sweepHits.clear();
            SweepCallback callback;
            callback.self = a;
            callback.masks = _layerMasks;
            callback.hits = &im.sweepHits;
            im.world.convexSweepTest(shape, from * local, to * local, callback);
            for (const SweepHit& h : im.sweepHits) {
                if (!h.other || !h.other->rb) continue;
                const bool first = a->id < h.other->id;
                const PhysicsActor& other = *h.other;
                ManifoldContacts& mc = out.emplace_back();
                mc.key = first ? (static_cast<uint64_t>(a->id) << 32) | other.id
                               : (static_cast<uint64_t>(other.id) << 32) | a->id;
                const ContactSide mover = SideOf(*a, child, *a->rb);
                const ContactSide met = SideOf(other, h.otherChild, *other.rb);
                mc.a = first ? mover : met;
                mc.b = first ? met : mover;
                mc.time = h.fraction;
                mc.count = 1;
                auto& p = mc.points[0];
                p.point = ToGlm(h.point);
                // From B towards A: the hit's normal points from the other towards the mover.
                p.normalOnB = first ? ToGlm(h.normal) : -ToGlm(h.normal);
                p.distance = 0.0f;
            }
        }
    }
}

void PhysicsSystem::GatherContacts() {
    auto& im = *_impl;
    auto& out = _reporter.Manifolds();
    const int n = im.dispatcher.getNumManifolds();
    for (int i = 0; i < n; ++i) {
        btPersistentManifold* m = im.dispatcher.getManifoldByIndexInternal(i);
        const int count = m->getNumContacts();
        if (count == 0) continue;
        const auto* rb0 = btRigidBody::upcast(m->getBody0());
        const auto* rb1 = btRigidBody::upcast(m->getBody1());
        const PhysicsActor* a0 = ActorOf(m->getBody0());
        const PhysicsActor* a1 = ActorOf(m->getBody1());
        if (!a0 || !a1 || !rb0 || !rb1) continue;
        const bool swap = a1->id < a0->id;
        const PhysicsActor& first = swap ? *a1 : *a0;
        const PhysicsActor& second = swap ? *a0 : *a1;
        const uint64_t key = (static_cast<uint64_t>(first.id) << 32) | second.id;
        // Bullet does not look at a pair of which neither side was awake for the step: its
        // points are those of the step before, when the pair was reported on already. A felled
        // enemy lying on the track keeps such manifolds for as long as it lies there.
        if (AsleepForTheStep(*a0) && AsleepForTheStep(*a1)) {
            _reporter.Unchanged(key);
            continue;
        }
        ManifoldContacts& mc = out.emplace_back();
        mc.key = key;
        const btManifoldPoint& p0 = m->getContactPoint(0);
        mc.a = SideOf(first, swap ? p0.m_index1 : p0.m_index0, swap ? *rb1 : *rb0);
        mc.b = SideOf(second, swap ? p0.m_index0 : p0.m_index1, swap ? *rb0 : *rb1);
        mc.count = std::min(count, 4);
        for (int k = 0; k < mc.count; ++k) {
            const btManifoldPoint& p = m->getContactPoint(k);
            auto& q = mc.points[k];
            q.point = (ToGlm(p.getPositionWorldOnA()) + ToGlm(p.getPositionWorldOnB())) * 0.5f;
            glm::vec3 normal = ToGlm(p.m_normalWorldOnB);  // from body1 towards body0
            q.normalOnB = swap ? -normal : normal;
            q.distance = p.getDistance();
        }
    }
}

// ---- Activation by distance ----------------------------------------------------------------

void PhysicsSystem::SetWakeFoci(std::vector<const Transform*> foci, float radius) {
    _foci.clear();
    for (const Transform* t : foci)
        if (t) _foci.emplace_back(const_cast<Transform&>(*t));
    _wakeRadius = radius;
}

size_t PhysicsSystem::DormantCount() const {
    size_t n = 0;
    for (const auto& [key, actor] : _actors) n += actor->dormant ? 1 : 0;
    return n;
}

void PhysicsSystem::UpdateDormancy() {
    auto& im = *_impl;
    std::vector<glm::vec3> foci;
    for (const Ref<Transform>& f : _foci)
        if (const Transform* t = f.TryGet()) foci.push_back(t->Position());
    const bool watching = !foci.empty() && _wakeRadius > 0.0f;
    im.awakeLo = glm::vec3(std::numeric_limits<float>::max());
    im.awakeHi = glm::vec3(-std::numeric_limits<float>::max());
    im.awake.clear();
    if (watching)
        SleepUnseen(foci);
    else
        for (PhysicsActor* a : im.bodyOrder)
            if (a->dormant && !a->kinematic) Unstow(*a);
    if (foci.size() != im.lastFoci.size()) {
        ++im.fociEpoch;
    } else {
        float furthest = 0.0f;
        for (size_t i = 0; i < foci.size(); ++i) furthest = std::max(furthest, glm::length(foci[i] - im.lastFoci[i]));
        im.fociTravel += furthest;
    }
    im.lastFoci = foci;
    // A kinematic body or trigger near an awake dynamic body stays too, so that a flying ragdoll
    // still lands on what stands in its way. (Dynamic bodies are SleepUnseen's to put away, and
    // static colliders stay.)
    for (PhysicsActor* a : im.Movers()) {
        // Only what follows its transform may sleep so: a body Bullet moves (or is about to, once
        // its switch to dynamic is taken) and static colliders stay where they are.
        const bool mayDoze =
            (a->kind == PhysicsActor::Kind::Trigger && (!a->owner || a->owner->isKinematic)) ||
            (a->kind == PhysicsActor::Kind::Body && a->kinematic && a->body->isKinematic);
        // Further than `limit` from every focus and every awake dynamic body. One standing where
        // it stood when last measured, further from the foci then than they have gone since
        // (with rounding slack), is further than `limit` still: most of a long level's track,
        // ahead of the player, is settled so with no distance worked out.
        const auto farFromAll = [&](float limit) {
            PhysicsActor::FromFoci& m = a->fromFoci;
            const Transform& t = *a->transform;
            const bool still = m.epoch == im.fociEpoch && m.version == t.Version();
            if (!still || m.nearest - (im.fociTravel - m.travel) - kBoundSlack <= limit) {
                m.at = t.Position();
                m.nearest = std::numeric_limits<float>::max();
                for (const glm::vec3& f : foci) m.nearest = std::min(m.nearest, glm::length(m.at - f) - a->reach);
                m.travel = im.fociTravel;
                m.epoch = im.fociEpoch;
                m.version = t.Version();
                if (!(m.nearest > limit)) return false;
            }
            return !im.AwakeWithin(m.at, a->reach, _wakeRadius, limit);
        };
        bool far = false;
        // A little nearer to wake than to doze, so that one standing at the edge does not come
        // and go every step.
        if (watching && mayDoze) far = farFromAll((a->dormant ? 0.9f : 1.0f) * _wakeRadius);
        if (far != a->dormant) {
            // Joints with a body out of the world are not watched (see Impl::watchedJoints).
            im.jointsDirty = true;
            if (far) {
                im.world.removeRigidBody(a->rb.get());
                im.SetDormant(*a, true);
            } else {
                Wake(*a);
            }
        }
        // Kinematic and out of the world: what code asked of it does not apply to such a body.
        if (a->dormant && a->kind == PhysicsActor::Kind::Body) DropRequests(*a->body);
    }
}

void PhysicsSystem::Wake(PhysicsActor& a) {
    auto& im = *_impl;
    // What code changed of its shapes while it was out takes effect now.
    if (Impl::Reshaped(a)) im.dirty = true;
    // Back where its transform is now, with no move to make up: Bullet would otherwise take the
    // whole way since it left for one step's velocity.
    const Transform& t = *a.transform;
    const glm::quat q = t.Rotation();
    const btTransform pose = Pose(t.Position() + q * a.comOffset, q);
    a.rb->setWorldTransform(pose);
    a.rb->setInterpolationWorldTransform(pose);
    ForgetSavedMotion(*a.rb);
    a.version = t.Version();
    a.hasSweptFrom = false;
    im.world.addRigidBody(a.rb.get(), 1, -1);
    im.SetDormant(a, false);
}

void PhysicsSystem::SetSleepOutOfSight(const Transform* eye, float halfAngle, float distance, float reach) {
    // A cone that is not a number (a camera with no screen to fit) sees nothing out of sight.
    const bool usable = eye && std::isfinite(halfAngle) && std::isfinite(distance) && std::isfinite(reach);
    _eye = usable ? Ref<Transform>(const_cast<Transform&>(*eye)) : Ref<Transform>();
    _sightHalfAngle = halfAngle;
    _sightDistance = distance;
    _sleepReach = reach;
}

void PhysicsSystem::SleepUnseen(const std::vector<glm::vec3>& foci) {
    auto& im = *_impl;
    const Transform* eye = _eye.TryGet();
    const glm::vec3 eyeAt = eye ? eye->Position() : glm::vec3(0.0f);
    const glm::vec3 forward = eye ? glm::normalize(eye->Rotation() * glm::vec3(0, 0, 1)) : glm::vec3(0, 0, 1);
    // Out of sight takes a wider cone than back in sight, so that a body at the edge of the view
    // (the camera shakes) does not sleep and wake on alternate steps.
    constexpr float kSleepMargin = 0.2f, kWakeMargin = 0.1f;  // radians
    // In sight when the angle off the eye's axis is within the cone's half angle and the margin,
    // widened by the angle the body's reach takes up at its distance: compared as cosines, with
    // no trigonometry per body.
    struct Cone {
        float limit, cosLimit, sinLimit;
    };
    const auto cone = [&](float margin) {
        const float limit = _sightHalfAngle + margin;
        return Cone{limit, std::cos(limit), std::sin(limit)};
    };
    const Cone sleepCone = cone(kSleepMargin), wakeCone = cone(kWakeMargin);
    const auto inSight = [&](const btVector3& at, float reach, const Cone& c) {
        const glm::vec3 d = ToGlm(at) - eyeAt;
        const float distance = glm::length(d);
        if (distance <= reach) return true;
        if (distance - reach > _sightDistance) return false;
        const float sinReach = reach / distance, cosReach = std::sqrt(1.0f - sinReach * sinReach);
        // A cone wider than a half space, widened past the eye's back: everything is in it.
        if (c.limit > glm::half_pi<float>() && c.limit + std::asin(sinReach) >= glm::pi<float>()) return true;
        return glm::dot(d, forward) / distance >= c.cosLimit * cosReach - c.sinLimit * sinReach;
    };
    const auto nearest = [&](const PhysicsActor& a) {
        const glm::vec3 at = a.transform->Position();
        float n = std::numeric_limits<float>::max();
        for (const glm::vec3& f : foci) n = std::min(n, glm::length(at - f) - a.reach);
        return n;
    };

    // An island sleeps whole or not at all: Bullet wakes a sleeping body whose island is awake.
    // One body that must stay awake (in sight, near a focus, still flying) keeps its island awake.
    std::vector<uint8_t>& keepAwake = im.islandAwake;
    keepAwake.assign(static_cast<size_t>(im.world.getNumCollisionObjects()), 0);
    // A body asleep by Bullet's own doing and not dozing does nothing in these two walks.
    const std::vector<PhysicsActor*>& dynamic = im.stirringKnown ? im.stirring : im.Fresh(im.presentDynamic);
    for (PhysicsActor* a : dynamic) {
        btRigidBody& rb = *a->rb;
        const btVector3& at = rb.getWorldTransform().getOrigin();
        if (!rb.isActive()) {
            // Back in sight: woken, so that it is seen doing what it would have done.
            if (a->dozing && eye && inSight(at, a->reach, wakeCone)) {
                rb.activate(true);
                a->dozing = false;
                const int island = rb.getIslandTag();
                if (island >= 0 && island < static_cast<int>(keepAwake.size()))
                    keepAwake[static_cast<size_t>(island)] = 1;
            }
            continue;
        }
        a->dozing = false;
        const int island = rb.getIslandTag();
        if (island < 0 || island >= static_cast<int>(keepAwake.size())) continue;
        bool sleeps = rb.getLinearVelocity().length2() < kSettlingSpeed * kSettlingSpeed;
        if (sleeps) {
            const float distance = nearest(*a);
            sleeps = eye && distance > _sleepReach && !inSight(at, a->reach, sleepCone);
        }
        if (!sleeps) keepAwake[static_cast<size_t>(island)] = 1;
    }
    // Islands nobody keeps awake sleep; where the bodies still awake are, and the box around them
    // all: what is near any of them stays in the world.
    im.awakeLo = glm::vec3(std::numeric_limits<float>::max());
    im.awakeHi = glm::vec3(-std::numeric_limits<float>::max());
    im.awake.clear();
    for (PhysicsActor* a : dynamic) {
        btRigidBody& rb = *a->rb;
        if (!rb.isActive()) continue;
        const int island = rb.getIslandTag();
        if (island >= 0 && island < static_cast<int>(keepAwake.size()) && !keepAwake[static_cast<size_t>(island)]) {
            rb.forceActivationState(ISLAND_SLEEPING);
            a->dozing = true;
            continue;
        }
        const glm::vec3 at = ToGlm(rb.getWorldTransform().getOrigin());
        im.awakeLo = glm::min(im.awakeLo, at - a->reach);
        im.awakeHi = glm::max(im.awakeHi, at + a->reach);
        im.awake.push_back({at, a->reach});
    }
    if (!eye) {
        for (PhysicsActor* a : im.bodyOrder)
            if (a->dormant && !a->kinematic) Unstow(*a);
        return;
    }

    // A sleeping island out of sight and further than the wake radius from every focus and every
    // awake body leaves Bullet's world whole, joints and all: asleep, it still cost its pairs,
    // its place in the islands and its joints' sorting every step, and a long level left a trail
    // of them. It comes back whole, asleep where it lay, once any of its bodies is near a focus or
    // an awake body, comes into sight, or is asked to move by code.
    im.keptIsland.assign(static_cast<size_t>(im.world.getNumCollisionObjects()), 0);
    im.keptGroup.assign(im.nextStowGroup, 0);
    // Whether the island of `a` (or the group it was stowed with) keeps its bodies in the world.
    // Tags are those of the last step's islands, taken before this step's removals: the table
    // grows to the largest.
    const auto keep = [&im](const PhysicsActor& a) -> uint8_t& {
        if (a.dormant) return im.keptGroup[a.stowGroup];
        const auto island = static_cast<size_t>(a.rb->getIslandTag());
        if (island >= im.keptIsland.size()) im.keptIsland.resize(island + 1, 0);
        return im.keptIsland[island];
    };
    // A group stowed whole lies still until code asks one of its bodies to move: when the spheres
    // around where its bodies are and where Bullet holds them are (with a little slack for
    // rounding) beyond the radius from every focus and every awake body, and beyond the sight
    // distance from the eye, so is each body in them, and the group needs no body-by-body test.
    im.groupFar.assign(im.nextStowGroup, -1);
    const auto groupFar = [&](uint32_t group) {
        int8_t& verdict = im.groupFar[group];
        if (verdict < 0) {
            const Impl::StowBound& s = im.stowBounds[group];
            const float radius = 0.9f * _wakeRadius;
            bool far = _sightDistance >= 0.0f &&
                       glm::length(s.origins - eyeAt) - s.originsReach - kBoundSlack > _sightDistance;
            for (const glm::vec3& f : foci) far = far && glm::length(s.places - f) - s.placesReach - kBoundSlack > radius;
            far = far && !im.AwakeWithin(s.origins, s.originsReach + kBoundSlack, radius, radius);
            verdict = far ? 1 : 0;
        }
        return verdict == 1;
    };
    // Whether code asked the body to move since it last stepped: made it kinematic, moved it, or
    // gave it a velocity, a push or a wake-up.
    const auto asked = [](const Rigidbody& b, const Transform& t, uint64_t version) {
        return b.isKinematic || t.Version() != version ||
               (b._asked && (b._wake || b._hasVelocity || b._hasAngularVelocity ||
                             b._pendingImpulse != glm::vec3(0.0f) || b._pendingVelocityChange != glm::vec3(0.0f) ||
                             b._pendingForce != glm::vec3(0.0f) || b._pendingAcceleration != glm::vec3(0.0f)));
    };
    // Whether a body that would sleep on is near enough to something to stay in the world (or
    // come back): a focus, an awake body, the eye.
    const auto nearSomething = [&](PhysicsActor& a) {
        const float radius = (a.dormant ? 0.9f : 1.0f) * _wakeRadius;
        const btVector3& origin = a.rb->getWorldTransform().getOrigin();
        return !(nearest(a) > radius && !im.AwakeWithin(ToGlm(origin), a.reach, radius, radius) &&
                 !inSight(origin, a.reach, a.dormant ? wakeCone : sleepCone));
    };
    // Islands in the world and groups out of it are kept apart (by island tag, by group), so the
    // bodies in the world and those out of it are taken in two walks with the same outcome.
    for (PhysicsActor* a : im.Fresh(im.presentDynamic)) {
        if (a->rb->getIslandTag() < 0) continue;
        // Kept already by another of its island's bodies: nothing to add.
        uint8_t& kept = keep(*a);
        if (kept) continue;
        kept = asked(*a->body, *a->transform, a->version) || a->rb->isActive() || nearSomething(*a);
    }
    bool groupKept = false;  // whether any body stowed already comes back
    for (const Impl::StowedBody& s : im.stowedBodies) {
        uint8_t& kept = im.keptGroup[s.group];
        if (kept) continue;
        kept = asked(*s.body, *s.transform, s.version) || (!groupFar(s.group) && nearSomething(*s.actor));
        groupKept = groupKept || kept;
    }
    std::unordered_map<int, uint32_t> groups;
    const uint32_t firstNewGroup = im.nextStowGroup;
    std::vector<PhysicsActor*>& stowed = im.stowedNow;
    stowed.clear();
    // In the order of the bodies, so that Bullet's arrays end up the same whichever walk it is;
    // with nothing stowed coming back, the bodies out of the world have nothing to do here.
    for (PhysicsActor* a : groupKept ? im.Fresh(im.dynamicBodies) : im.Fresh(im.presentDynamic)) {
        if (!a->dormant && a->rb->getIslandTag() < 0) continue;
        const bool kept = keep(*a);
        if (a->dormant && kept) {
            Unstow(*a);
            if (a->dozing && inSight(a->rb->getWorldTransform().getOrigin(), a->reach, wakeCone)) {
                a->rb->activate(true);
                a->dozing = false;
            }
        } else if (!a->dormant && !kept) {
            auto [it, added] = groups.emplace(a->rb->getIslandTag(), im.nextStowGroup);
            if (added) ++im.nextStowGroup;
            a->stowGroup = it->second;
            im.jointsDirty = true;  // its joints leave with it
            im.world.removeRigidBody(a->rb.get());
            im.SetDormant(*a, true);
            stowed.push_back(a);
        }
    }
    // The spheres around the new groups: about the mean of their bodies, out to the furthest
    // body's reach.
    im.stowBounds.resize(im.nextStowGroup);
    for (uint32_t g = firstNewGroup; g < im.nextStowGroup; ++g) im.stowBounds[g] = {};
    std::vector<uint32_t> members(im.nextStowGroup - firstNewGroup, 0);
    for (const PhysicsActor* a : stowed) {
        Impl::StowBound& s = im.stowBounds[a->stowGroup];
        s.places += a->transform->Position();
        s.origins += ToGlm(a->rb->getWorldTransform().getOrigin());
        ++members[a->stowGroup - firstNewGroup];
    }
    for (uint32_t g = firstNewGroup; g < im.nextStowGroup; ++g) {
        const float n = static_cast<float>(std::max(members[g - firstNewGroup], 1u));
        im.stowBounds[g].places /= n;
        im.stowBounds[g].origins /= n;
    }
    for (const PhysicsActor* a : stowed) {
        Impl::StowBound& s = im.stowBounds[a->stowGroup];
        s.placesReach =
            std::max(s.placesReach, glm::length(a->transform->Position() - s.places) + a->reach);
        s.originsReach = std::max(
            s.originsReach, glm::length(ToGlm(a->rb->getWorldTransform().getOrigin()) - s.origins) + a->reach);
    }
}

void PhysicsSystem::Unstow(PhysicsActor& a) {
    // What code changed of its shapes while it was out takes effect now.
    if (Impl::Reshaped(a)) _impl->dirty = true;
    _impl->world.addRigidBody(a.rb.get(), 1, -1);
    _impl->SetDormant(a, false);
    _impl->jointsDirty = true;  // its joints come back with it
}

void PhysicsSystem::DropRequests(Rigidbody& b) {
    if (!b._asked) return;
    b._asked = false;
    b._pendingImpulse = b._pendingVelocityChange = b._pendingForce = b._pendingAcceleration = glm::vec3(0.0f);
    b._hasVelocity = b._hasAngularVelocity = b._wake = false;
}

// ---- Queries --------------------------------------------------------------------------------

glm::vec3 PhysicsSystem::BodyVelocity(const PhysicsActor& actor, bool angular) const {
    return angular ? ToGlm(actor.rb->getAngularVelocity()) : ToGlm(actor.rb->getLinearVelocity());
}
glm::vec3 PhysicsSystem::BodyCenterOfMass(const PhysicsActor& actor) const {
    return ToGlm(actor.rb->getCenterOfMassPosition());
}
bool PhysicsSystem::BodySleeping(const PhysicsActor& actor) const {
    return !actor.kinematic && actor.rb->getActivationState() == ISLAND_SLEEPING;
}

std::vector<DebugLine> PhysicsSystem::ColliderOutlines() const {
    std::vector<DebugLine> lines;
    const glm::vec4 green(0.2f, 1.0f, 0.2f, 1.0f), white(1.0f), blue(0.3f, 0.5f, 1.0f, 1.0f),
        yellow(1.0f, 0.9f, 0.1f, 1.0f);
    for (const PhysicsActor* actor : _impl->ordered) {
        glm::vec4 colour = actor->kind == PhysicsActor::Kind::Trigger  ? yellow
                           : actor->kind == PhysicsActor::Kind::Static ? green
                           : actor->kinematic                          ? blue
                                                                       : white;
        for (size_t i = 0; i < actor->colliders.size(); ++i) {
            const ColliderShape& s = actor->shapes[i];
            const Transform& t = actor->colliders[i]->GetTransform();
            if (s.kind == ColliderShape::Kind::Box) {
                const glm::mat4& m = t.LocalToWorld();
                glm::vec3 h = s.size * 0.5f;
                glm::vec3 c[8];
                for (int k = 0; k < 8; ++k) {
                    glm::vec3 local =
                        s.center + glm::vec3(k & 1 ? h.x : -h.x, k & 2 ? h.y : -h.y, k & 4 ? h.z : -h.z);
                    c[k] = glm::vec3(m * glm::vec4(local, 1.0f));
                }
                for (int k = 0; k < 8; ++k)
                    for (int bit : {1, 2, 4})
                        if (!(k & bit)) lines.push_back({c[k], c[k | bit], colour});
                continue;
            }
            glm::vec3 scale = AbsScale(t);
            glm::quat q = t.Rotation();
            glm::vec3 centre = t.TransformPoint(s.center);
            int axis = s.kind == ColliderShape::Kind::Capsule ? std::clamp(s.direction, 0, 2) : 1;
            float r = s.kind == ColliderShape::Kind::Sphere
                          ? std::abs(s.radius) * std::max({scale.x, scale.y, scale.z})
                          : std::abs(s.radius) * std::max(scale[(axis + 1) % 3], scale[(axis + 2) % 3]);
            float half = s.kind == ColliderShape::Kind::Capsule
                             ? std::max(std::abs(s.height) * scale[axis] * 0.5f - r, 0.0f)
                             : 0.0f;
            glm::vec3 ax(0.0f);
            ax[axis] = 1.0f;
            glm::vec3 u(0.0f), w(0.0f);
            u[(axis + 1) % 3] = 1.0f;
            w[(axis + 2) % 3] = 1.0f;
            ax = q * ax, u = q * u, w = q * w;
            constexpr int kSegments = 16;
            auto circle = [&](glm::vec3 at, glm::vec3 e1, glm::vec3 e2) {
                for (int k = 0; k < kSegments; ++k) {
                    float a0 = glm::two_pi<float>() * k / kSegments,
                          a1 = glm::two_pi<float>() * (k + 1) / kSegments;
                    lines.push_back({at + r * (std::cos(a0) * e1 + std::sin(a0) * e2),
                                     at + r * (std::cos(a1) * e1 + std::sin(a1) * e2), colour});
                }
            };
            glm::vec3 top = centre + ax * half, bottom = centre - ax * half;
            circle(top, u, w);
            circle(bottom, u, w);
            circle(top, u, ax);
            circle(bottom, u, ax);
            circle(top, w, ax);
            circle(bottom, w, ax);
            if (half > 0.0f)
                for (glm::vec3 side : {u, -u, w, -w})
                    lines.push_back({top + side * r, bottom + side * r, colour});
        }
    }
    return lines;
}

}  // namespace Platform
