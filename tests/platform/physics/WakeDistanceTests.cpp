// Activation by distance: what is far from every watched point leaves the physics world and
// comes back, where its transform is by then, once near; what Bullet moves itself never leaves.
#include <gtest/gtest.h>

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
        {"dynamic far", {0, 50, 340}, Case::Dynamic, false},
        {"static far", {0, 0, 360}, Case::Static, false},
    };
    std::vector<Object*> objects;
    for (const Case& c : cases) {
        Object& o = Box(world, c.name, c.at);
        if (c.kind == Case::Kinematic || c.kind == Case::Dynamic) Body(o, c.kind == Case::Kinematic);
        if (c.kind == Case::Trigger) o.GetComponent<BoxCollider>()->isTrigger = true;
        objects.push_back(&o);
    }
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

}  // namespace
}  // namespace PhysicsTest
