// Activation by distance: what is far from every watched point leaves the physics world and
// comes back, where its transform is by then, once near; what Bullet moves itself never leaves.
#include <gtest/gtest.h>

#include <algorithm>

#include <glm/gtc/constants.hpp>

#include "platform/physics/HingeJoint.h"
#include "tests/platform/physics/PhysicsTestSupport.h"

namespace PhysicsTest {
namespace {

TEST(WakeDistance, FarKinematicBodiesAndTriggersLeaveAndComeBackWhereTheyAre) {
    World world;
    Object& focus = world.CreateObject("Player");
    struct Case {
        const char* name;
        glm::vec3 at;
        enum Kind { Kinematic, Dynamic, Trigger, Static } kind;
        bool dormant;
    } cases[] = {
        {"kinematic near", {0, 0, 20}, Case::Kinematic, false},
        {"kinematic far", {0, 0, 300}, Case::Kinematic, true},
        {"trigger far", {0, 0, 320}, Case::Trigger, true},
        {"dynamic far", {0, 50, -340}, Case::Dynamic, false},
        {"static far", {0, 0, 360}, Case::Static, false},
        {"kinematic far, a flying box beside it", {0, 0, 700}, Case::Kinematic, false},
        {"flying box", {4, 0, 700}, Case::Dynamic, false},
    };
    std::vector<Object*> objects;
    for (const Case& c : cases) {
        Object& o = Box(world, c.name, c.at);
        if (c.kind == Case::Kinematic || c.kind == Case::Dynamic) Body(o, c.kind == Case::Kinematic);
        if (c.kind == Case::Trigger) o.GetComponent<BoxCollider>()->isTrigger = true;
        objects.push_back(&o);
    }
    // Flying past without gravity, too fast to be put to sleep: what stands in its way stays.
    auto* flying = objects.back()->GetComponent<Rigidbody>();
    flying->useGravity = false;
    flying->SetVelocity({5, 0, 0});
    Frames(world, 1);
    PhysicsSystem& physics = PhysicsSystem::Of(world);
    EXPECT_EQ(physics.DormantCount(), 0u) << "nothing is watched yet";
    physics.SetWakeFoci({&focus.GetTransform()}, 100.0f);
    Frames(world, 1);
    EXPECT_EQ(physics.DormantCount(), 2u);

    // The far kinematic box moved while out of the world; a dynamic body dropped onto it once the
    // watched point is near lands on it where it is now, not where it left.
    objects[1]->GetTransform().SetPosition({0, 0, 500});
    focus.GetTransform().SetPosition({0, 0, 480});
    Object& dropped = Box(world, "dropped", {0, 2, 500});
    Body(dropped, false);
    auto& log = dropped.AddComponent<ContactLog>();
    Frames(world, 90);
    EXPECT_EQ(physics.DormantCount(), 2u) << "the trigger and the first box, now far behind, are out";
    ASSERT_FALSE(log.entries.empty()) << "the box came back and was landed on";
    EXPECT_EQ(log.entries.front().other, "kinematic far");
    EXPECT_NEAR(dropped.GetTransform().Position().y, 1.0f, 0.1f) << "resting on the box's top";

    // Nothing watched: everything is back.
    physics.SetWakeFoci({}, 100.0f);
    Frames(world, 1);
    EXPECT_EQ(physics.DormantCount(), 0u);
}

// A settling body sleeps, with its whole island, only where the eye cannot see it and no focus
// is near; it keeps its pose and velocity while asleep and is woken once it is back in sight.
TEST(WakeDistance, SettlingBodiesOutOfSightSleepWholeIslandsAndWakeInSight) {
    World world;
    Object& focus = world.CreateObject("Player");
    Object& eye = world.CreateObject("Camera");
    eye.GetTransform().SetPosition({0, 5, -10});  // looking along +z
    Box(world, "Ground", {0, -0.5f, 0}, {400, 1, 400});
    struct Case {
        const char* name;
        glm::vec3 at;
        bool sleeps;
    } cases[] = {
        {"behind the eye, just above the ground", {0, 0.52f, -40}, true},
        {"ahead, in sight", {0, 0.5f, 40}, false},
        {"behind the eye, near the focus", {0, 0.5f, -12}, false},
        {"ahead beyond the sight distance", {0, 0.5f, 300}, true},
        {"in sight, joined to one behind", {20, 0.5f, 30}, false},
        {"out of sight, joined to one in sight", {45, 0.5f, -5}, false},
        {"far behind, joined", {0, 0.5f, -400}, true},
        {"far behind, joined too", {2, 0.5f, -400}, true},
    };
    std::vector<Rigidbody*> bodies;
    for (const Case& c : cases) bodies.push_back(&Body(Box(world, c.name, c.at), false));
    auto& joint = bodies[5]->GetObject().AddComponent<HingeJoint>();
    joint.connectedBody = *bodies[4];
    auto& farJoint = bodies[7]->GetObject().AddComponent<HingeJoint>();
    farJoint.connectedBody = *bodies[6];
    Frames(world, 1);
    PhysicsSystem& physics = PhysicsSystem::Of(world);
    physics.SetWakeFoci({&focus.GetTransform()}, 250.0f);
    physics.SetSleepOutOfSight(&eye.GetTransform(), 0.6f, 200.0f, 15.0f);
    Frames(world, 2);
    for (size_t i = 0; i < bodies.size(); ++i)
        EXPECT_EQ(bodies[i]->IsSleeping(), cases[i].sleeps) << cases[i].name;
    // Asleep beyond the wake radius and out of sight, islands leave the world whole, joints and all.
    EXPECT_EQ(physics.DormantCount(), 3u);
    EXPECT_EQ(physics.TakeCensus().solvedConstraints, 1u);
    // Asleep in the air: it stays where it fell asleep, however long that lasts.
    const glm::vec3 hovering = bodies[0]->GetTransform().Position();
    ASSERT_GT(hovering.y, 0.505f);
    Frames(world, 30);
    EXPECT_TRUE(bodies[0]->IsSleeping());
    EXPECT_EQ(bodies[0]->GetTransform().Position(), hovering);

    // The eye turns round: the body behind it is in sight, wakes and lands.
    eye.GetTransform().SetRotation(glm::angleAxis(glm::pi<float>(), glm::vec3(0, 1, 0)));
    Frames(world, 20);
    EXPECT_FALSE(bodies[0]->IsSleeping());
    EXPECT_NEAR(bodies[0]->GetTransform().Position().y, 0.5f, 0.01f);
    EXPECT_TRUE(bodies[1]->IsSleeping()) << "now behind the eye";

    // The focus comes near the joined pair: it is back, still asleep, and once woken its joint
    // holds it together where it lay.
    focus.GetTransform().SetPosition({0, 0, -380});
    Frames(world, 1);
    EXPECT_EQ(physics.DormantCount(), 1u);
    EXPECT_TRUE(bodies[6]->IsSleeping());
    EXPECT_EQ(physics.TakeCensus().solvedConstraints, 2u);
    bodies[6]->WakeUp();
    Frames(world, 30);
    EXPECT_NEAR(glm::distance(bodies[6]->GetTransform().Position(), bodies[7]->GetTransform().Position()),
                2.0f, 0.01f);
    EXPECT_NEAR(bodies[7]->GetTransform().Position().y, 0.5f, 0.01f);
    focus.GetTransform().SetPosition({0, 0, 0});

    // No eye: only the wake radius puts bodies to sleep.
    physics.SetSleepOutOfSight(nullptr, 0.0f, 0.0f, 0.0f);
    bodies[1]->WakeUp();
    Frames(world, 2);
    EXPECT_FALSE(bodies[1]->IsSleeping());
}

}  // namespace
TEST(WakeDistance, AStowedIslandComesBackWhenAnyOfItsBodiesIsWithinTheRadius) {
    // A long island (two boxes 60 apart, joined) sleeps out of the world behind the eye. The
    // focus then stands beyond its nearer end, just inside or just outside 0.9 of the radius
    // from that box's reach: the island's middle is 30 further, but only the boxes count.
    constexpr float kRadius = 100.0f, kReach = 0.8660254f;  // a unit box's half diagonal
    struct Case {
        const char* name;
        float gap;  // from the focus to the nearer box's reach, along the track
        bool back;
    } cases[] = {
        {"just inside", 0.9f * kRadius - 1.0f, true},
        {"just outside", 0.9f * kRadius + 1.0f, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        World world;
        Object& focus = world.CreateObject("Player");
        Object& eye = world.CreateObject("Camera");
        eye.GetTransform().SetPosition({0, 5, 0});  // looking along +z, away from the island
        Box(world, "Ground", {0, -0.5f, -300}, {50, 1, 400});
        Rigidbody& nearEnd = Body(Box(world, "Near end", {0, 0.5f, -360}), false);
        Rigidbody& farEnd = Body(Box(world, "Far end", {0, 0.5f, -300}), false);
        farEnd.GetObject().AddComponent<HingeJoint>().connectedBody = nearEnd;
        PhysicsSystem& physics = PhysicsSystem::Of(world);
        physics.SetWakeFoci({&focus.GetTransform()}, kRadius);
        physics.SetSleepOutOfSight(&eye.GetTransform(), 0.6f, 10.0f, 5.0f);
        Frames(world, 3);
        ASSERT_EQ(physics.DormantCount(), 2u) << "asleep, out of sight and far: out of the world";
        focus.GetTransform().SetPosition({0, 0.5f, -360.0f - kReach - c.gap});
        Frames(world, 1);
        EXPECT_EQ(physics.DormantCount(), c.back ? 0u : 2u);
        EXPECT_TRUE(nearEnd.IsSleeping());
    }
}

TEST(WakeDistance, AFarKinematicBoxComesBackOnTheStepItCrossesTheRadius) {
    // The box starts out of the world, 300 ahead of the focus; then the focus comes on, or the
    // box is carried towards it by code, a little every frame. It is back on the very step its
    // reach comes within 0.9 of the radius, however the gap closed.
    constexpr float kRadius = 100.0f, kReach = 0.8660254f;
    struct Case {
        const char* name;
        float focusStep, boxStep;  // along z, per frame
    } cases[] = {
        {"the focus walks up", 0.7f, 0.0f},
        {"the focus runs up", 23.0f, 0.0f},
        {"the box is carried back", 0.0f, -1.3f},
        {"both", 3.1f, -2.9f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        World world;
        Object& focus = world.CreateObject("Player");
        Object& box = Box(world, "Box", {0, 0, 300});
        Body(box, true);
        PhysicsSystem& physics = PhysicsSystem::Of(world);
        physics.SetWakeFoci({&focus.GetTransform()}, kRadius);
        Frames(world, 2);
        ASSERT_EQ(physics.DormantCount(), 1u);
        bool back = false;
        for (int frame = 0; frame < 2000 && !back; ++frame) {
            // Only what moves is touched: a transform set, even to where it is, counts as moved.
            if (c.focusStep != 0.0f)
                focus.GetTransform().SetPosition(focus.GetTransform().Position() + glm::vec3(0, 0, c.focusStep));
            if (c.boxStep != 0.0f)
                box.GetTransform().SetPosition(box.GetTransform().Position() + glm::vec3(0, 0, c.boxStep));
            Frames(world, 1);
            const float gap = glm::distance(box.GetTransform().Position(), focus.GetTransform().Position()) - kReach;
            back = physics.DormantCount() == 0;
            ASSERT_EQ(back, gap <= 0.9f * kRadius) << "frame " << frame << ", " << gap << " apart";
        }
        EXPECT_TRUE(back);
    }
}

// Ground 300 ahead of the focus, where a kinematic body is out of the world by distance, or 300
// behind the eye, where a settling body sleeps out of sight and leaves with its island: for what
// code does to objects while they are out.
struct FarStretch {
    World world;
    Object& focus = world.CreateObject("Player");
    Object& eye = world.CreateObject("Camera");
    PhysicsSystem& physics = PhysicsSystem::Of(world);
    const float z;
    explicit FarStretch(bool ahead) : z(ahead ? 300.0f : -300.0f) {
        eye.GetTransform().SetPosition({0, 5, 0});  // looking along +z
        Box(world, "Ground", {0, -0.5f, z}, {40, 1, 40});
    }
    // Once its bodies are made: the focus and the eye are watched, and the bodies leave.
    void Settle() {
        physics.SetWakeFoci({&focus.GetTransform()}, 100.0f);
        physics.SetSleepOutOfSight(&eye.GetTransform(), 0.6f, 10.0f, 5.0f);
        Frames(world, 3);
    }
    // The focus steps up to the stretch: near enough that what is dropped there stays awake.
    void Approach() {
        focus.GetTransform().SetPosition({0, 4, z - 2.0f});
        Frames(world, 1);
    }
};

// Colliders' fields, scales and joints' connected bodies are set by code at any time. What is out
// of the world is looked at when it comes back: the change takes effect then, as it would have
// at once. Each case changes a far box 300 ahead (kinematic, so out by distance) or one asleep
// 300 behind the eye (out with its island), brings the focus to it, and drops a box onto it.
TEST(WakeDistance, WhatCodeChangesOfAFarObjectTakesEffectWhenItComesBack) {
    struct Case {
        const char* name;
        bool kinematic;
        void (*change)(Object& far);
        float top;  // where the dropped box's bottom comes to rest
        float builtHalf;  // how far the far box's shape reaches above its centre, on the step it is back
    } cases[] = {
        {"kinematic, made taller", true, [](Object& o) { o.GetComponent<BoxCollider>()->size = {4, 3, 4}; }, 1.5f, 1.5f},
        {"kinematic, scaled", true, [](Object& o) { o.GetTransform().SetLocalScale({1, 2, 1}); }, 1.0f, 1.0f},
        {"kinematic, unchanged", true, [](Object&) {}, 0.5f, 0.5f},
        {"asleep, made taller", false, [](Object& o) { o.GetComponent<BoxCollider>()->size = {4, 3, 4}; }, 3.0f, 1.5f},
        {"asleep, unchanged", false, [](Object&) {}, 1.0f, 0.5f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FarStretch stretch(c.kinematic);
        World& world = stretch.world;
        PhysicsSystem& physics = stretch.physics;
        // The kinematic box stands centred at 0 (top at 0.5 once it is 1 high); the sleeping one
        // lies on the ground (centre at half its height).
        Object& far = Box(world, "Far", {0, c.kinematic ? 0.0f : 0.5f, stretch.z}, {4, 1, 4});
        Body(far, c.kinematic);
        stretch.Settle();
        ASSERT_EQ(physics.DormantCount(), 1u) << "out of the world before the change";
        c.change(far);
        Frames(world, 2);
        stretch.Approach();
        ASSERT_EQ(physics.DormantCount(), 0u) << "back once the focus is near";
        // Rebuilt as it came back, not a step later: the outlines are drawn from the shapes built.
        float builtTop = -1e9f;
        for (const DebugLine& l : physics.ColliderOutlines()) builtTop = std::max({builtTop, l.from.y, l.to.y});
        EXPECT_NEAR(builtTop - far.GetTransform().Position().y, c.builtHalf, 1e-3f);
        Object& dropped = Box(world, "Dropped", {0, 6, stretch.z});
        Body(dropped, false);
        Frames(world, 180);
        const float bottom = dropped.GetTransform().Position().y - 0.5f;
        EXPECT_NEAR(bottom, c.top, 0.05f) << "resting on the far box as it is now";
    }
}

// A joint whose connected body is cleared while both its bodies are out of the world lets go
// once they are back; one left alone still holds.
TEST(WakeDistance, AJointClearedWhileItsBodiesAreOutLetsGoWhenTheyComeBack) {
    struct Case {
        const char* name;
        bool kinematic, clear;
    } cases[] = {
        {"kinematic pair, cleared", true, true},
        {"kinematic pair, kept", true, false},
        {"sleeping pair, cleared", false, true},
        {"sleeping pair, kept", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FarStretch stretch(c.kinematic);
        PhysicsSystem& physics = stretch.physics;
        Rigidbody& a = Body(Box(stretch.world, "A", {0, 0.5f, stretch.z}), c.kinematic);
        Rigidbody& b = Body(Box(stretch.world, "B", {2, 0.5f, stretch.z}), c.kinematic);
        auto& joint = b.GetObject().AddComponent<HingeJoint>();
        joint.connectedBody = a;
        stretch.Settle();
        ASSERT_EQ(physics.DormantCount(), 2u);
        ASSERT_EQ(physics.JointCount(), 1u);
        if (c.clear) joint.connectedBody = nullptr;
        Frames(stretch.world, 2);
        stretch.Approach();
        ASSERT_EQ(physics.DormantCount(), 0u);
        EXPECT_EQ(physics.JointCount(), c.clear ? 0u : 1u);
    }
}

// What code asks of a kinematic body out of the world is dropped at the step that passes over
// it, as for any kinematic body: switched to dynamic later, it starts from rest. Asked in the
// frame it is switched, it takes the request. A sleeping body out of the world that is asked
// anything comes back and takes it.
TEST(WakeDistance, RequestsToAFarBodyAreDroppedOrTakenAsForANearOne) {
    struct Case {
        const char* name;
        bool kinematic;
        bool askedInTheSwitchFrame;
        void (*ask)(Rigidbody& body);
        float speed;  // along z after the next step
    } cases[] = {
        {"kinematic, asked before the switch", true, false, [](Rigidbody& b) { b.SetVelocity({0, 0, 10}); }, 0.0f},
        {"kinematic, asked in the switch frame", true, true, [](Rigidbody& b) { b.SetVelocity({0, 0, 10}); }, 10.0f},
        {"asleep out of the world, given a velocity", false, false, [](Rigidbody& b) { b.SetVelocity({0, 0, 10}); }, 10.0f},
        {"asleep out of the world, pushed", false, false,
         [](Rigidbody& b) { b.AddForce({0, 0, 10}, ForceMode::VelocityChange); }, 10.0f},
        {"asleep out of the world, spun", false, false, [](Rigidbody& b) { b.SetAngularVelocity({0, 5, 0}); }, 0.0f},
        {"asleep out of the world, woken", false, false, [](Rigidbody& b) { b.WakeUp(); }, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FarStretch stretch(c.kinematic);
        World& world = stretch.world;
        PhysicsSystem& physics = stretch.physics;
        Rigidbody& body = Body(Box(world, "Far", {0, 0.5f, stretch.z}), c.kinematic);
        stretch.Settle();
        ASSERT_EQ(physics.DormantCount(), 1u);
        if (!c.askedInTheSwitchFrame) c.ask(body);
        if (c.kinematic) {
            if (!c.askedInTheSwitchFrame) Frames(world, 2);
            body.isKinematic = false;
            if (c.askedInTheSwitchFrame) c.ask(body);
        }
        Frames(world, 1);
        EXPECT_EQ(physics.DormantCount(), 0u);
        EXPECT_FALSE(body.IsSleeping());
        EXPECT_NEAR(body.Velocity().z, c.speed, 0.5f);
    }
}

// A chain of three bodies asleep behind the eye leaves the world as one island; code asking any
// one of them to move, first, middle or last in the walk, brings all three back on the next step.
TEST(WakeDistance, AStowedIslandComesBackWholeWhenCodeAsksAnyOneOfItsBodies) {
    struct Case {
        const char* name;
        int asked;  // which body, or -1
        void (*ask)(Rigidbody& body);
    } cases[] = {
        {"the first given a velocity", 0, [](Rigidbody& b) { b.SetVelocity({0, 0, 1}); }},
        {"the middle pushed", 1, [](Rigidbody& b) { b.AddForce({0, 0, 1}, ForceMode::VelocityChange); }},
        {"the last moved by code", 2,
         [](Rigidbody& b) { b.GetTransform().SetPosition(b.GetTransform().Position() + glm::vec3(0, 0, 1)); }},
        {"none asked", -1, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FarStretch stretch(false);
        std::vector<Rigidbody*> chain;
        for (int i = 0; i < 3; ++i) {
            chain.push_back(&Body(Box(stretch.world, "Link", {2.0f * static_cast<float>(i), 0.5f, stretch.z}), false));
            if (i > 0) chain[i]->GetObject().AddComponent<HingeJoint>().connectedBody = *chain[i - 1];
        }
        stretch.Settle();
        ASSERT_EQ(stretch.physics.DormantCount(), 3u);
        if (c.asked >= 0) c.ask(*chain[static_cast<size_t>(c.asked)]);
        Frames(stretch.world, 1);
        EXPECT_EQ(stretch.physics.DormantCount(), c.asked >= 0 ? 0u : 3u);
        EXPECT_EQ(stretch.physics.JointCount(), 2u);
    }
}

// The sleep's walks remember which bodies were awake after a step; a body destroyed or rebuilt
// before the next one is walked as it is then (under the sanitizers, a body walked after it was
// destroyed stops the test), and a rebuilt one settling out of sight is put to sleep as before.
TEST(WakeDistance, BodiesDestroyedOrRebuiltBetweenStepsAreWalkedAsTheyAreNow) {
    World world;
    Object& focus = world.CreateObject("Player");
    Object& eye = world.CreateObject("Camera");
    eye.GetTransform().SetPosition({0, 5, 0});  // looking along +z
    Box(world, "Ground", {0, -0.5f, 0}, {200, 1, 200});
    Object& falling = Box(world, "Falling", {0, 3, 30});
    Body(falling, false);
    Object& behind = Box(world, "Behind", {0, 0.5f, -40});
    Body(behind, false);
    PhysicsSystem& physics = PhysicsSystem::Of(world);
    physics.SetWakeFoci({&focus.GetTransform()}, 100.0f);
    physics.SetSleepOutOfSight(&eye.GetTransform(), 0.6f, 200.0f, 5.0f);
    Frames(world, 2);
    ASSERT_FALSE(falling.GetComponent<Rigidbody>()->IsSleeping());
    ASSERT_TRUE(behind.GetComponent<Rigidbody>()->IsSleeping()) << "settling out of sight";
    world.Destroy(falling);
    Frames(world, 2);
    // A collider switched off and on again rebuilds the body: awake, and put to sleep again at
    // the next step, as it settles out of sight.
    auto* collider = behind.GetComponent<BoxCollider>();
    collider->SetEnabled(false);
    Frames(world, 1);
    collider->SetEnabled(true);
    Frames(world, 1);
    EXPECT_FALSE(behind.GetComponent<Rigidbody>()->IsSleeping()) << "rebuilt awake";
    Frames(world, 1);
    EXPECT_TRUE(behind.GetComponent<Rigidbody>()->IsSleeping());
}

}  // namespace PhysicsTest
