// Bodies: the fixed step, the kinematic hand-over, constraints and the explosion impulse.
#include <gtest/gtest.h>

#include <glm/geometric.hpp>
#include <glm/trigonometric.hpp>
#include <iterator>
#include <string>

#include "PhysicsTestSupport.h"

using namespace PhysicsTest;

TEST(Rigidbody, FixedStepsFollowScaledTimeWithACap) {
    World world;
    Box(world, "Box", {0, 0, 0});
    auto& physics = PhysicsSystem::Of(world);
    world.Tick(kDt);
    EXPECT_EQ(physics.FixedStepCount(), 1);
    world.Tick(kDt * 0.5f);
    EXPECT_EQ(physics.FixedStepCount(), 1);
    world.Tick(kDt * 0.5f);  // the two halves add up to a step
    EXPECT_EQ(physics.FixedStepCount(), 2);
    world.SetTimeScale(0.0f);
    Frames(world, 5);
    EXPECT_EQ(physics.FixedStepCount(), 2);
    world.SetTimeScale(1.0f);
    physics.SetMaxStepsPerFrame(3);
    world.Tick(0.1f);  // six steps' worth, capped; the rest is dropped
    EXPECT_EQ(physics.FixedStepCount(), 5);
    world.Tick(0.0f);
    EXPECT_EQ(physics.FixedStepCount(), 5);
}

TEST(Rigidbody, KinematicFollowsItsTransformAndHandsOverItsCurrentPose) {
    World world;
    Object& o = Box(world, "Crate", {0, 5, 0});
    Rigidbody& body = Body(o, true);
    Frames(world, 10);
    EXPECT_FLOAT_EQ(o.GetTransform().Position().y, 5.0f);  // kinematic: gravity does nothing
    o.GetTransform().SetPosition({2, 6, 0});
    o.GetTransform().SetEulerAngles({0, 45, 0});
    Frames(world, 1);
    body.isKinematic = false;
    Frames(world, 30);
    glm::vec3 p = o.GetTransform().Position();
    EXPECT_NEAR(p.x, 2.0f, 1e-3f);
    EXPECT_LT(p.y, 5.0f);  // half a second of free fall from 6
    EXPECT_GT(p.y, 4.0f);
    EXPECT_NEAR(o.GetTransform().EulerAngles().y, 45.0f, 0.1f);
    EXPECT_LT(body.Velocity().y, -4.0f);
}

// A kinematic body's velocity is its last step's move, whatever came before: it stops the step
// it stands still, and picks up again the step it moves, turning as much as sliding.
TEST(Rigidbody, KinematicVelocityIsTheLastStepsMove) {
    World world;
    Object& o = Box(world, "Fist", {0, 1, 0});
    Rigidbody& body = Body(o, true);
    Frames(world, 2);
    struct Frame {
        float dx, turnDegrees;
    } frames[] = {{0.1f, 0}, {0.1f, 0}, {0, 0}, {0, 0}, {0, 0}, {0.1f, 0}, {0, 3}, {0, 0}, {0, 0}, {0.05f, 3}, {0, 0}};
    float yaw = 0.0f;
    for (size_t i = 0; i < std::size(frames); ++i) {
        SCOPED_TRACE("frame " + std::to_string(i));
        const Frame& f = frames[i];
        yaw += f.turnDegrees;
        if (f.dx != 0.0f || f.turnDegrees != 0.0f) {
            o.GetTransform().SetPosition(o.GetTransform().Position() + glm::vec3(f.dx, 0, 0));
            o.GetTransform().SetEulerAngles({0, yaw, 0});
        }
        Frames(world, 1);
        EXPECT_NEAR(body.Velocity().x, f.dx / kDt, 1e-2f);
        EXPECT_NEAR(body.AngularVelocity().y, glm::radians(f.turnDegrees) / kDt, 1e-2f);
    }
}

TEST(Rigidbody, ClearingConstraintsFreesAFrozenBody) {
    World world;
    Object& o = Box(world, "Bag", {0, 3, 0});
    Rigidbody& body = Body(o, false);
    body.constraints = RigidbodyConstraints::FreezeAll;
    body.SetAngularVelocity({0, 0, 3});
    Frames(world, 30);
    EXPECT_FLOAT_EQ(o.GetTransform().Position().y, 3.0f);
    EXPECT_NEAR(glm::length(body.AngularVelocity()), 0.0f, 1e-5f);
    body.ClearConstraints();
    body.SetAngularVelocity({0, 0, 3});
    Frames(world, 30);
    EXPECT_LT(o.GetTransform().Position().y, 2.0f);
    EXPECT_GT(std::abs(o.GetTransform().EulerAngles().z), 10.0f);

    // One frozen axis: the body falls but cannot drift along x.
    Object& p = Box(world, "Slider", {10, 3, 0});
    Rigidbody& slider = Body(p, false);
    slider.constraints = RigidbodyConstraints::FreezePositionX | RigidbodyConstraints::FreezeRotation;
    slider.SetVelocity({5, 0, 0});
    Frames(world, 20);
    EXPECT_FLOAT_EQ(p.GetTransform().Position().x, 10.0f);
    EXPECT_LT(p.GetTransform().Position().y, 3.0f);
}

TEST(Rigidbody, ExplosionPushesAwayFallingLinearlyToZeroAtTheRadius) {
    struct Case {
        glm::vec3 at;    // body centre; the explosion is at the origin, radius 5
        float upwards;   // upward modifier
        float expected;  // change of speed: 50 × falloff / mass 2
        glm::vec3 direction;
    };
    const Case cases[] = {
        {{0, 0, 0}, 0.0f, 25.0f, {0, 1, 0}},     // on the centre: full, straight up
        {{2.5f, 0, 0}, 0.0f, 12.5f, {1, 0, 0}},  // halfway: half
        {{0, 0, 4}, 0.0f, 5.0f, {0, 0, 1}},      // 4/5 of the way: a fifth
        {{4.99f, 0, 0}, 0.0f, 25.0f * 0.01f / 5.0f, {1, 0, 0}},
        {{5, 0, 0}, 0.0f, 0.0f, {0, 0, 0}},                                     // at the radius: nothing
        {{7, 0, 0}, 0.0f, 0.0f, {0, 0, 0}},                                     // beyond: nothing
        {{2.5f, 0, 0}, 0.5f, 12.5f, glm::normalize(glm::vec3(2.5f, 0.5f, 0))},  // lowered centre adds lift
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "at " << c.at.x << "," << c.at.z << " up " << c.upwards);
        World world;
        PhysicsSystem::Of(world).SetGravity({0, 0, 0});
        Object& o = Box(world, "Limb", c.at, glm::vec3(0.2f));
        Rigidbody& body = Body(o, false, 2.0f);
        Frames(world, 1);
        body.AddExplosionForce(50.0f, {0, 0, 0}, 5.0f, c.upwards, ForceMode::Impulse);
        Frames(world, 1);
        glm::vec3 v = body.Velocity();
        EXPECT_NEAR(glm::length(v), c.expected, 1e-3f);
        if (c.expected > 0.0f) {
            EXPECT_NEAR(glm::dot(glm::normalize(v), c.direction), 1.0f, 1e-4f);
        }
    }
}

TEST(Rigidbody, ImpulseOnAKinematicBodyWaitsForTheHandOverInTheSameStep) {
    // What a punched enemy does inside one contact report: release the limb, then blow it away.
    World world;
    PhysicsSystem::Of(world).SetGravity({0, 0, 0});
    Object& o = Box(world, "Limb", {1, 0, 0}, glm::vec3(0.2f));
    Rigidbody& body = Body(o, true);
    Frames(world, 2);
    body.isKinematic = false;
    body.AddExplosionForce(10.0f, {0, 0, 0}, 2.0f, 0.0f, ForceMode::Impulse);
    Frames(world, 1);
    EXPECT_NEAR(body.Velocity().x, 5.0f, 1e-3f);

    // A body still kinematic at the next step keeps nothing of the push.
    Object& k = Box(world, "Still", {-1, 0, 0}, glm::vec3(0.2f));
    Rigidbody& still = Body(k, true);
    Frames(world, 1);
    still.AddForce({0, 100, 0}, ForceMode::Impulse);
    Frames(world, 1);
    still.isKinematic = false;
    Frames(world, 1);
    EXPECT_NEAR(glm::length(still.Velocity()), 0.0f, 1e-5f);
}

TEST(Rigidbody, CentreOfMassIsTheCollidersCentre) {
    World world;
    Object& o = world.CreateObject("Bone");
    o.GetTransform().SetPosition({0, 1, 0});
    o.AddComponent<BoxCollider>().center = {0, 0.5f, 0};
    Body(o, true);
    Frames(world, 1);
    EXPECT_NEAR(o.GetComponent<Rigidbody>()->WorldCenterOfMass().y, 1.5f, 1e-5f);
}

TEST(Rigidbody, PunchReleasesAnAnimatedLimbWithOnlyTheExplosionsPush) {
    // An enemy's limb is kinematic with its collider off while animated; the punch (a contact
    // report on the enemy's box) hands it to physics, switches its collider on and blows it away.
    // The animation's last move must not become the limb's velocity.
    struct Punch : Component {
        Rigidbody* limb = nullptr;
        void ContactBegan(const Contact&) override {
            limb->isKinematic = false;
            limb->GetObject().GetComponent<BoxCollider>()->SetEnabled(true);
            limb->AddExplosionForce(10.0f, limb->GetTransform().Position() - glm::vec3(1, 0, 0), 5.0f, 0.0f,
                                    ForceMode::Impulse);
        }
    };
    World world;
    PhysicsSystem::Of(world).SetGravity({0, 0, 0});
    Object& enemy = Box(world, "Enemy", {0, 0, 0});
    Object& limb = Box(world, "Limb", {0, 3, 0}, glm::vec3(0.2f), &enemy.GetTransform());
    Rigidbody& body = Body(limb, true, 2.0f);
    limb.GetComponent<BoxCollider>()->SetEnabled(false);
    Object& fist = Box(world, "Fist", {-5, 0, 0});
    Body(fist, true);
    fist.AddComponent<Punch>().limb = &body;
    for (int i = 0; i < 5; ++i) {
        limb.GetTransform().SetLocalPosition({0, 3, i * 1.0f});      // animated: 60 m/s along z
        if (i == 4) fist.GetTransform().SetPosition({-0.9f, 0, 0});  // the punch lands mid-stride
        Frames(world, 1);
    }
    Frames(world, 3);
    // 10 × (1 − 1/5) = 8 of momentum on 2 kg, straight away from the centre along x.
    EXPECT_NEAR(body.Velocity().x, 4.0f, 1e-3f);
    EXPECT_NEAR(body.Velocity().z, 0.0f, 1e-3f);
    EXPECT_NEAR(body.Velocity().y, 0.0f, 1e-3f);
}
