// A ragdoll: kinematic while it is animated, then released to fall, its joints holding their limits.
#include <gtest/gtest.h>

#include <glm/gtc/quaternion.hpp>
#include <glm/gtx/quaternion.hpp>

#include "PhysicsTestSupport.h"
#include "platform/physics/CapsuleCollider.h"
#include "platform/physics/CharacterJoint.h"
#include "platform/physics/HingeJoint.h"

using namespace PhysicsTest;

namespace {

constexpr int kRagdollLayer = 9;

struct Ragdoll {
    Object* hips;
    Object* thigh;
    Object* shin;
    std::vector<Rigidbody*> bodies;

    Ragdoll(World& world, glm::vec3 at) {
        hips = &Part(world, "Hips", nullptr, at, glm::vec3(0.4f, 0.3f, 0.3f), 0);
        thigh = &Part(world, "Thigh", hips, {0, -0.6f, 0}, glm::vec3(0.2f, 0.5f, 0.2f), 1);
        shin = &Part(world, "Shin", thigh, {0, -0.6f, 0}, glm::vec3(0.15f, 0.5f, 0.15f), 2);
        auto& hip = thigh->AddComponent<CharacterJoint>();
        hip.connectedBody = *hips->GetComponent<Rigidbody>();
        hip.anchor = {0, 0.3f, 0};
        hip.axis = {0, 1, 0};
        hip.swingAxis = {1, 0, 0};
        hip.twistLimit = 10.0f;
        hip.swing1Limit = 30.0f;
        hip.swing2Limit = 30.0f;
        auto& knee = shin->AddComponent<HingeJoint>();
        knee.connectedBody = *thigh->GetComponent<Rigidbody>();
        knee.anchor = {0, 0.3f, 0};
        knee.axis = {1, 0, 0};
        knee.minLimit = -10.0f;
        knee.maxLimit = 70.0f;
    }

    Object& Part(World& world, const char* name, Object* parent, glm::vec3 local, glm::vec3 size, int index) {
        Object& o = world.CreateObject(name, parent ? &parent->GetTransform() : nullptr);
        o.GetTransform().SetLocalPosition(local);
        o.SetLayer(kRagdollLayer);
        if (index == 0) {
            o.AddComponent<BoxCollider>().size = size;
        } else {
            auto& c = o.AddComponent<CapsuleCollider>();
            c.radius = size.x * 0.5f;
            c.height = size.y;
        }
        auto& body = o.AddComponent<Rigidbody>();
        body.isKinematic = true;
        bodies.push_back(&body);
        return o;
    }
};

// Angle of `child` relative to `parent` about the parent's x axis, in degrees.
float HingeAngle(const Transform& parent, const Transform& child) {
    glm::quat r = glm::inverse(parent.Rotation()) * child.Rotation();
    return glm::degrees(2.0f * std::atan2(r.x, r.w));
}

// Angle between the two objects' y axes, in degrees.
float SwingAngle(const Transform& parent, const Transform& child) {
    float c = glm::clamp(glm::dot(parent.Up(), child.Up()), -1.0f, 1.0f);
    return glm::degrees(std::acos(c));
}

}  // namespace

TEST(Ragdoll, ReleasedFromKinematicFallsAndItsJointsHoldTheirLimits) {
    World world;
    auto& physics = PhysicsSystem::Of(world);
    physics.SetLayerCollision(kRagdollLayer, kRagdollLayer, false);
    Box(world, "Floor", {0, -0.5f, 0}, {20, 1, 20});
    Ragdoll doll(world, {0, 3, 0});

    // Animated (kinematic): the pose is the transforms', whatever gravity says.
    Frames(world, 10);
    EXPECT_EQ(physics.JointCount(), 2u);
    EXPECT_FLOAT_EQ(doll.hips->GetTransform().Position().y, 3.0f);

    for (Rigidbody* b : doll.bodies) b->isKinematic = false;
    // Kick the knee hard both ways in the air and twist the leg: the limits must take it. The
    // landing (the hips come down on the leg) may push a joint a little further for a moment.
    doll.shin->GetComponent<Rigidbody>()->SetAngularVelocity({25, 0, 0});
    doll.thigh->GetComponent<Rigidbody>()->SetAngularVelocity({0, 30, 25});
    struct Range {
        float low = 1e9f, high = -1e9f, swing = 0.0f, gap = 0.0f;
    } air, landing;
    for (int frame = 0; frame < 150; ++frame) {
        if (frame == 12) doll.shin->GetComponent<Rigidbody>()->SetAngularVelocity({-25, 0, 0});
        Frames(world, 1);
        Range& r = doll.shin->GetTransform().Position().y > 0.5f ? air : landing;
        float knee = HingeAngle(doll.thigh->GetTransform(), doll.shin->GetTransform());
        r.low = std::min(r.low, knee);
        r.high = std::max(r.high, knee);
        r.swing = std::max(r.swing, SwingAngle(doll.hips->GetTransform(), doll.thigh->GetTransform()));
        // The joint's anchor on each side stays together.
        glm::vec3 onThigh = doll.thigh->GetTransform().TransformPoint({0, 0.3f, 0});
        glm::vec3 onHips = doll.hips->GetTransform().TransformPoint({0, -0.3f, 0});
        r.gap = std::max(r.gap, glm::length(onThigh - onHips));
    }
    EXPECT_LT(doll.hips->GetTransform().Position().y, 1.0f);  // it fell to the floor
    EXPECT_GT(doll.hips->GetTransform().Position().y, 0.0f);  // and not through it
    EXPECT_GT(air.high, 50.0f);                               // the kicks did reach the limits
    EXPECT_LT(air.low, 0.0f);
    EXPECT_GE(air.low, -10.0f - 5.0f);
    EXPECT_LE(air.high, 70.0f + 5.0f);
    EXPECT_LE(air.swing, 30.0f * std::sqrt(2.0f) + 5.0f);
    EXPECT_LT(air.gap, 0.05f);
    EXPECT_GE(landing.low, -10.0f - 15.0f);
    EXPECT_LE(landing.high, 70.0f + 15.0f);
    EXPECT_LT(landing.gap, 0.1f);
    // At rest it lies within its limits.
    float knee = HingeAngle(doll.thigh->GetTransform(), doll.shin->GetTransform());
    EXPECT_GE(knee, -10.0f - 1.0f);
    EXPECT_LE(knee, 70.0f + 1.0f);
}

TEST(Ragdoll, SwitchingACollidersOnKeepsTheJointsBindPose) {
    // An enemy stands with its limb colliders off and switches them on when punched: the bodies
    // are rebuilt around new centres of mass, and the joint must still hold the parts together.
    World world;
    PhysicsSystem::Of(world).SetLayerCollision(kRagdollLayer, kRagdollLayer, false);
    Ragdoll doll(world, {0, 5, 0});
    doll.shin->GetComponent<CapsuleCollider>()->SetEnabled(false);
    Frames(world, 3);
    doll.shin->GetComponent<CapsuleCollider>()->SetEnabled(true);
    for (Rigidbody* b : doll.bodies) b->isKinematic = false;
    Frames(world, 30);
    glm::vec3 onShin = doll.shin->GetTransform().TransformPoint({0, 0.3f, 0});
    glm::vec3 onThigh = doll.thigh->GetTransform().TransformPoint({0, -0.3f, 0});
    EXPECT_LT(glm::length(onShin - onThigh), 0.05f);
    EXPECT_LT(doll.hips->GetTransform().Position().y, 5.0f);
}

TEST(Ragdoll, SameSceneSameFramesGiveTheSamePoses) {
    // Fixed steps make the game repeatable: two worlds built alike (at different addresses)
    // tumble their ragdolls identically, to the last bit.
    auto run = [](int padding) {
        std::vector<std::unique_ptr<char[]>> junk;
        for (int i = 0; i < padding; ++i) junk.push_back(std::make_unique<char[]>(64 + i * 8));
        World world;
        PhysicsSystem::Of(world).SetLayerCollision(kRagdollLayer, kRagdollLayer, false);
        Box(world, "Floor", {0, -0.5f, 0}, {20, 1, 20});
        std::vector<Ragdoll> dolls;
        for (int i = 0; i < 3; ++i) dolls.emplace_back(world, glm::vec3(i * 0.3f, 2.0f + i * 0.8f, 0));
        for (auto& d : dolls)
            for (Rigidbody* b : d.bodies) b->isKinematic = false;
        dolls[1].shin->GetComponent<Rigidbody>()->SetAngularVelocity({10, 3, 0});
        Frames(world, 90);
        std::vector<glm::vec3> poses;
        for (auto& d : dolls)
            for (Object* o : {d.hips, d.thigh, d.shin}) poses.push_back(o->GetTransform().Position());
        return poses;
    };
    const auto first = run(0);
    const auto second = run(37);
    ASSERT_EQ(first.size(), second.size());
    for (size_t i = 0; i < first.size(); ++i) EXPECT_EQ(first[i], second[i]) << "part " << i;
}

TEST(Ragdoll, AJointChangedAfterTheWorldSettledHoldsOrLetsGoFromTheNextStep) {
    // A released ragdoll whose knee is changed once everything has been stepped a while: the shin
    // falls away from the thigh unless the knee holds it.
    struct Case {
        const char* name;
        void (*change)(Ragdoll& doll, HingeJoint& knee);
        bool holds;
    };
    const Case cases[] = {
        {"knee switched off", [](Ragdoll&, HingeJoint& knee) { knee.SetEnabled(false); }, false},
        {"knee switched off and on again", [](Ragdoll&, HingeJoint& knee) {
             knee.SetEnabled(false);
             knee.SetEnabled(true);
         }, true},
        {"knee let go of the thigh", [](Ragdoll&, HingeJoint& knee) { knee.connectedBody = nullptr; }, false},
        {"knee given the thigh back", [](Ragdoll& doll, HingeJoint& knee) {
             knee.connectedBody = nullptr;
             knee.connectedBody = *doll.thigh->GetComponent<Rigidbody>();
         }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        World world;
        PhysicsSystem& physics = PhysicsSystem::Of(world);
        physics.SetLayerCollision(kRagdollLayer, kRagdollLayer, false);
        Ragdoll doll(world, {0, 50, 0});
        // The hips hang in place; thigh and shin swing below them.
        for (size_t i = 1; i < doll.bodies.size(); ++i) doll.bodies[i]->isKinematic = false;
        Frames(world, 20);
        ASSERT_EQ(physics.JointCount(), 2u);
        auto& knee = *doll.shin->GetComponent<HingeJoint>();
        c.change(doll, knee);
        Frames(world, 60);
        EXPECT_EQ(physics.JointCount(), c.holds ? 2u : 1u);
        const glm::vec3 onShin = doll.shin->GetTransform().TransformPoint({0, 0.3f, 0});
        const glm::vec3 onThigh = doll.thigh->GetTransform().TransformPoint({0, -0.3f, 0});
        if (c.holds)
            EXPECT_LT(glm::length(onShin - onThigh), 0.05f);
        else
            EXPECT_GT(glm::length(onShin - onThigh), 3.0f) << "fell for a second on its own";
    }
}
