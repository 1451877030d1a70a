// Swept contacts: a kinematic mover that crosses more than a quarter of its width in one fixed
// step touches what lay on its way, not only what it stands in when the step ends.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "PhysicsTestSupport.h"

using namespace PhysicsTest;

namespace {

// A small kinematic sphere (0.5 wide) on the x axis, built and settled at x = -5 before a case
// moves it.
struct Lane {
    World world;
    PhysicsSystem& physics = PhysicsSystem::Of(world);
    Object& mover = world.CreateObject("Mover");
    Rigidbody& body = Body(mover, true);
    SphereCollider& sphere = mover.AddComponent<SphereCollider>();
    ContactLog& moverLog = mover.AddComponent<ContactLog>();

    Lane() {
        physics.SetGravity({0, 0, 0});
        sphere.radius = 0.25f;
        mover.GetTransform().SetPosition({-5, 0, 0});
    }
    // A thin wall across the lane at x, 0.05 deep.
    Object& Wall(const std::string& name, float x) { return Box(world, name, {x, 0, 0}, {0.05f, 2, 2}); }
    void Settle() { Frames(world, 2); }
    void MoveTo(float x) {
        mover.GetTransform().SetPosition({x, 0, 0});
        Frames(world, 1);
    }
};

std::vector<std::string> Names(const ContactLog& log) {
    std::vector<std::string> names;
    for (const auto& e : log.entries) names.push_back(e.other);
    return names;
}

struct Case {
    const char* name;
    std::function<void(Lane&)> build;
    std::vector<float> moves;          // the mover's x, one fixed step each
    std::vector<std::string> touched;  // what the mover is told, in order
    bool swept = true;                 // the first report is the sweep's (else a resting contact's)
};

TEST(SweptContacts, AFastKinematicBodyTouchesWhatItPassesThrough) {
    const std::vector<Case> cases = {
        {"thin static box, 10 units in one step", [](Lane& l) { l.Wall("Wall", 0); }, {5}, {"Wall"}},
        {"trigger on the way",
         [](Lane& l) { l.Wall("Gate", 0).GetComponent<BoxCollider>()->isTrigger = true; },
         {5},
         {"Gate"}},
        {"box on a layer the mover's does not collide with",
         [](Lane& l) {
             l.physics.SetLayerCollision(2, 3, false);
             l.mover.SetLayer(2);
             l.Wall("Ghost", 0).SetLayer(3);
         },
         {5},
         {}},
        {"the mover is a trigger riding a kinematic body",
         [](Lane& l) {
             l.sphere.isTrigger = true;
             l.Wall("Wall", 0);
         },
         {5},
         {"Wall"}},
        {"two in one step: the nearer first, whatever their order of creation",
         [](Lane& l) {
             l.Wall("Far", 2);
             l.Wall("Near", -2);
         },
         {5},
         {"Near", "Far"}},
        {"through and back again: one touch each way",
         [](Lane& l) { l.Wall("Wall", 0); },
         {5, 5, -5},
         {"Wall", "Wall"}},
        {"stopping inside after a fast move: one touch",
         [](Lane& l) { l.Wall("Wall", 0); },
         {0, 0, 0},
         {"Wall"}},
        {"continuous contacts switched off: the body jumps over",
         [](Lane& l) {
             l.body.continuousContacts = false;
             l.Wall("Wall", 0);
         },
         {5},
         {}},
        // 0.05 a step is a tenth of the sphere's width: no sweep, the resting contact reports.
        {"a slow body keeps the resting contact",
         [](Lane& l) {
             l.mover.GetTransform().SetPosition({-0.5f, 0, 0});
             l.Wall("Wall", 0);
         },
         {-0.45f, -0.4f, -0.35f, -0.3f, -0.25f, -0.2f, -0.15f},
         {"Wall"},
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Lane lane;
        c.build(lane);
        lane.Settle();
        for (float x : c.moves) lane.MoveTo(x);
        EXPECT_EQ(Names(lane.moverLog), c.touched);
        if (lane.moverLog.entries.empty()) continue;
        const ContactPoint& first = lane.moverLog.entries.front().points.front();
        if (c.swept)
            EXPECT_EQ(first.separation, 0.0f);
        else
            EXPECT_LT(first.separation, 0.0f);  // a resting contact is some way in
    }
}

TEST(SweptContacts, BothSidesAreToldWhereTheMoverFirstMetTheWall) {
    Lane lane;
    Object& wall = lane.Wall("Wall", 1);
    auto& wallLog = wall.AddComponent<ContactLog>();
    lane.Settle();
    lane.MoveTo(6);
    ASSERT_EQ(wallLog.entries.size(), 1u);
    ASSERT_EQ(lane.moverLog.entries.size(), 1u);
    EXPECT_EQ(wallLog.entries[0].other, "Mover");
    EXPECT_FLOAT_EQ(wallLog.entries[0].otherPosition.x, 6.0f);  // where the mover is now
    const ContactPoint& seenByWall = wallLog.entries[0].points.front();
    const ContactPoint& seenByMover = lane.moverLog.entries[0].points.front();
    // On the wall's near face, 0.975; normals from the other side towards the one told, as
    // resting contacts have them.
    EXPECT_NEAR(seenByWall.point.x, 0.975f, 0.02f);
    EXPECT_NEAR(seenByMover.point.x, 0.975f, 0.02f);
    EXPECT_GT(seenByWall.normal.x, 0.9f);
    EXPECT_LT(seenByMover.normal.x, -0.9f);
}

TEST(SweptContacts, AHookSwitchingOffTheFartherWallComesFirstAndSilencesIt) {
    // The nearer wall is touched first along the way; its hook switches the farther one off, so
    // the farther one, reached later in the same step, is told nothing.
    struct SwitchOff : Component {
        Ref<Object> target;
        void ContactBegan(const Contact&) override { target->GetComponent<BoxCollider>()->SetEnabled(false); }
    };
    Lane lane;
    Object& far = lane.Wall("Far", 2);
    Object& near = lane.Wall("Near", -2);
    near.AddComponent<SwitchOff>().target = Ref<Object>(far);
    auto& farLog = far.AddComponent<ContactLog>();
    lane.Settle();
    lane.MoveTo(5);
    EXPECT_EQ(Names(lane.moverLog), std::vector<std::string>{"Near"});
    EXPECT_TRUE(farLog.entries.empty());
}

TEST(SweptContacts, ATurnSweepsTheEndsOfALongBody) {
    // A 4-unit bar spun a quarter turn about its middle in one step (its +x end swings to -z):
    // its centre stays put, its ends sweep over a post at 45 degrees that neither pose touches.
    World world;
    PhysicsSystem::Of(world).SetGravity({0, 0, 0});
    Object& bar = Box(world, "Bar", {0, 0, 0}, {4, 0.1f, 0.1f});
    Body(bar, true);
    auto& log = bar.AddComponent<ContactLog>();
    Box(world, "Post", {1.2f, 0, -1.2f}, glm::vec3(0.2f));
    Frames(world, 2);
    EXPECT_TRUE(log.entries.empty());
    bar.GetTransform().SetRotation(glm::angleAxis(glm::radians(90.0f), glm::vec3(0, 1, 0)));
    Frames(world, 1);
    EXPECT_EQ(Names(log), std::vector<std::string>{"Post"});
}

}  // namespace
