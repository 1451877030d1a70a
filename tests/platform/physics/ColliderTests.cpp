// Colliders: triggers, changes taken between steps, and the outlines drawn by --physics-debug.
#include <gtest/gtest.h>

#include <glm/geometric.hpp>

#include "PhysicsTestSupport.h"
#include "platform/physics/CapsuleCollider.h"

using namespace PhysicsTest;

TEST(Colliders, TriggerReportsButPushesNothing) {
    World world;
    Box(world, "Floor", {0, -0.5f, 0}, {10, 1, 10});
    // Spans y 1.75 to 2.25, right under the coin dropped from y 4, so the coin can't reach the
    // floor without crossing it.
    Object& gate = Box(world, "Gate", {0, 2, 0}, {4, 0.5f, 4});
    gate.GetComponent<BoxCollider>()->isTrigger = true;
    auto& gateLog = gate.AddComponent<ContactLog>();
    Object& coin = world.CreateObject("Coin");
    coin.GetTransform().SetPosition({0, 4, 0});
    coin.AddComponent<SphereCollider>().radius = 0.25f;
    coin.AddComponent<Rigidbody>();
    auto& coinLog = coin.AddComponent<ContactLog>();
    // Two seconds of fall. The floor's top is at -0.5 + 0.5 = 0, so the coin comes to rest with
    // its centre one radius up, at 0.25.
    Frames(world, 120);
    EXPECT_NEAR(coin.GetTransform().Position().y, 0.25f, 0.05f);  // fell through the gate onto the floor
    // The coin overlaps the gate on its way through, yet the pair is told once, when it begins.
    ASSERT_EQ(gateLog.entries.size(), 1u);
    EXPECT_EQ(gateLog.entries[0].other, "Coin");
    ASSERT_EQ(coinLog.entries.size(), 2u);
    EXPECT_EQ(coinLog.entries[0].other, "Gate");
    EXPECT_EQ(coinLog.entries[1].other, "Floor");
}

TEST(Colliders, ChangesBetweenStepsTakeEffect) {
    // A kinematic box rests 1 m from a static one; each change brings them into touch.
    struct Case {
        const char* name;
        void (*change)(Object& wall);
    };
    // The wall's near face starts at 2 - 0.5 = 1.5 and the player's is at 0.5. Each change brings
    // the wall's face to 0.4, an overlap of 0.1: moved 0.9 - 0.5, grown or scaled 2 - 1.6,
    // re-centred 2 - 1.1 - 0.5.
    const Case cases[] = {
        {"static object moved",
         [](Object& wall) {
             wall.GetTransform().SetPosition({0.9f, 0, 0});
         }},
        {"box grown",
         [](Object& wall) {
             wall.GetComponent<BoxCollider>()->size = {3.2f, 1, 1};
         }},
        {"box re-centred",
         [](Object& wall) {
             wall.GetComponent<BoxCollider>()->center = {-1.1f, 0, 0};
         }},
        {"object scaled",
         [](Object& wall) {
             wall.GetTransform().SetLocalScale({3.2f, 1, 1});
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        World world;
        Object& wall = Box(world, "Wall", {2, 0, 0});
        Object& player = Box(world, "Player", {0, 0, 0});
        // One of the two needs a body, since a pair of static colliders reports nothing.
        Body(player, true);
        auto& log = player.AddComponent<ContactLog>();
        // Lets the physics world take the scene in first, so the change is made to a collider it
        // already holds.
        Frames(world, 3);
        EXPECT_TRUE(log.entries.empty());
        c.change(wall);
        // A single frame: the change must count at once, not a step later.
        Frames(world, 1);
        EXPECT_EQ(log.entries.size(), 1u);
    }
}

TEST(Colliders, OutlinesFollowEveryColliderInTheWorld) {
    World world;
    auto& physics = PhysicsSystem::Of(world);
    // Three different sizes, so an outline with its axes swapped would fail the checks on the half
    // sizes 1, 2 and 3.
    Box(world, "Crate", {10, 0, 0}, {2, 4, 6});
    Object& ball = world.CreateObject("Ball");
    ball.GetTransform().SetPosition({0, 5, 0});
    ball.AddComponent<SphereCollider>().radius = 0.5f;
    ball.AddComponent<Rigidbody>().isKinematic = true;
    Object& pole = world.CreateObject("Pole");
    auto& capsule = pole.AddComponent<CapsuleCollider>();
    capsule.radius = 0.2f;
    capsule.height = 3.0f;
    // Index 2 is the z axis. The height of 3 includes the caps, hence the reach of 1.5 each way
    // checked below.
    capsule.direction = 2;
    Object& hidden = Box(world, "Hidden", {-10, 0, 0});
    hidden.GetComponent<BoxCollider>()->SetEnabled(false);
    Frames(world, 1);

    auto lines = physics.ColliderOutlines();
    size_t boxLines = 0, ballLines = 0, poleLines = 0;
    for (const DebugLine& l : lines) {
        // Lines carry no owner, so each end point is matched to its collider by place: the crate
        // alone lies beyond x 5, and the ball, around y 5, alone lies above y 3. Moving an object
        // means changing these bounds too.
        for (glm::vec3 p : {l.from, l.to}) {
            if (p.x > 5.0f) {
                ++boxLines;
                // With all three offsets equal to the half sizes, the point has to be a corner of
                // the box.
                EXPECT_NEAR(std::abs(p.x - 10.0f), 1.0f, 1e-4f);
                EXPECT_NEAR(std::abs(p.y), 2.0f, 1e-4f);
                EXPECT_NEAR(std::abs(p.z), 3.0f, 1e-4f);
                EXPECT_EQ(l.colour, glm::vec4(0.2f, 1.0f, 0.2f, 1.0f));  // static
            } else if (p.y > 3.0f) {
                ++ballLines;
                EXPECT_NEAR(glm::length(p - glm::vec3(0, 5, 0)), 0.5f, 1e-4f);
                EXPECT_EQ(l.colour, glm::vec4(0.3f, 0.5f, 1.0f, 1.0f));  // kinematic
            } else {
                ++poleLines;
                EXPECT_LE(std::abs(p.z), 1.5f + 1e-4f);  // the capsule lies along z, caps included
                EXPECT_LE(glm::length(glm::vec2(p.x, p.y)), 0.2f + 1e-4f);
            }
            EXPECT_GT(p.x, -5.0f);  // nothing of the disabled collider
        }
    }
    // The counters count end points, not lines: 12 edges with 2 ends each make 24.
    EXPECT_EQ(boxLines, 24u);  // 12 edges
    EXPECT_GT(ballLines, 0u);
    EXPECT_GT(poleLines, 0u);
}
