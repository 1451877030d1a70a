// Contact reports: once per new touching pair, on both sides, for every kind of pair that moves.
#include <gtest/gtest.h>

#include "PhysicsTestSupport.h"
#include "platform/physics/CapsuleCollider.h"

using namespace PhysicsTest;

namespace {

struct WallAndMover {
    World world;
    Object& wall = Box(world, "Wall", {0, 0, 0});
    Object& mover = Box(world, "Mover", {-3, 0, 0});
    ContactLog& wallLog = wall.AddComponent<ContactLog>();
    ContactLog& moverLog = mover.AddComponent<ContactLog>();
    WallAndMover() { Body(mover, true); }
    void MoveTo(float x, int frames = 1) {
        mover.GetTransform().SetPosition({x, 0, 0});
        Frames(world, frames);
    }
};

}  // namespace

TEST(Contacts, KinematicIntoStaticReportsOnceOnEachSideAndAgainAfterSeparating) {
    WallAndMover s;
    s.MoveTo(-2.0f, 3);
    EXPECT_TRUE(s.wallLog.entries.empty());
    s.MoveTo(-0.9f, 10);  // 0.1 deep, held for ten frames
    ASSERT_EQ(s.wallLog.entries.size(), 1u);
    ASSERT_EQ(s.moverLog.entries.size(), 1u);
    EXPECT_EQ(s.wallLog.entries[0].other, "Mover");
    EXPECT_EQ(s.moverLog.entries[0].other, "Wall");
    EXPECT_FLOAT_EQ(s.wallLog.entries[0].otherPosition.x, -0.9f);
    for (const auto* log : {&s.wallLog, &s.moverLog}) {
        ASSERT_FALSE(log->entries[0].points.empty());
        for (const ContactPoint& p : log->entries[0].points) {
            EXPECT_GE(p.point.x, -0.55f);  // between the mover's face (-0.4) and the wall's (-0.5)
            EXPECT_LE(p.point.x, -0.35f);
            EXPECT_LE(std::abs(p.point.y), 0.5f + 1e-3f);
            EXPECT_LE(std::abs(p.point.z), 0.5f + 1e-3f);
        }
    }
    // Normals point from the other collider towards the one told.
    EXPECT_GT(s.wallLog.entries[0].points[0].normal.x, 0.9f);
    EXPECT_LT(s.moverLog.entries[0].points[0].normal.x, -0.9f);

    s.MoveTo(-0.85f, 5);  // still touching, moving inside the contact
    EXPECT_EQ(s.wallLog.entries.size(), 1u);
    s.MoveTo(-3.0f, 2);
    s.MoveTo(-0.9f, 1);
    EXPECT_EQ(s.wallLog.entries.size(), 2u);
    EXPECT_EQ(s.moverLog.entries.size(), 2u);
}

TEST(Contacts, DisabledColliderOrDestroyedObjectReportsNothing) {
    {
        WallAndMover s;
        s.wall.GetComponent<BoxCollider>()->SetEnabled(false);
        s.MoveTo(-0.9f, 5);
        EXPECT_TRUE(s.wallLog.entries.empty());
        EXPECT_TRUE(s.moverLog.entries.empty());
        // Switched back on while overlapping: the pair starts now.
        s.wall.GetComponent<BoxCollider>()->SetEnabled(true);
        Frames(s.world, 3);
        EXPECT_EQ(s.wallLog.entries.size(), 1u);
    }
    {
        WallAndMover s;
        s.world.Destroy(s.wall);
        s.MoveTo(-0.9f, 1);  // the wall (and its log) goes at the end of this frame; its step must not report
        EXPECT_TRUE(s.moverLog.entries.empty());
        Frames(s.world, 3);
        EXPECT_TRUE(s.moverLog.entries.empty());
        EXPECT_EQ(PhysicsSystem::Of(s.world).ActorCount(), 1u);
    }
    {
        // Inactive object: its collider leaves the world as well.
        WallAndMover s;
        s.wall.SetActive(false);
        s.MoveTo(-0.9f, 3);
        EXPECT_TRUE(s.moverLog.entries.empty());
    }
}

TEST(Contacts, EveryMovingPairKindReportsAndStaticPairsDoNot) {
    struct Case {
        const char* name;
        int a, b;  // 0 static, 1 kinematic, 2 dynamic
        bool reports;
    };
    for (Case c : {Case{"kinematic-kinematic", 1, 1, true}, Case{"dynamic-static", 2, 0, true},
                   Case{"dynamic-kinematic", 2, 1, true}, Case{"static-static", 0, 0, false}}) {
        SCOPED_TRACE(c.name);
        World world;
        PhysicsSystem::Of(world).SetGravity({0, 0, 0});
        Object& a = Box(world, "A", {0, 0, 0});
        Object& b = Box(world, "B", {0.9f, 0, 0});
        if (c.a) Body(a, c.a == 1);
        if (c.b) Body(b, c.b == 1);
        auto& logA = a.AddComponent<ContactLog>();
        auto& logB = b.AddComponent<ContactLog>();
        Frames(world, 5);
        EXPECT_EQ(logA.entries.size(), c.reports ? 1u : 0u);
        EXPECT_EQ(logB.entries.size(), c.reports ? 1u : 0u);
    }
}

TEST(Contacts, TouchedObjectIsTheOtherBodysObjectAndChildCollidersAreTold) {
    World world;
    PhysicsSystem::Of(world).SetGravity({0, 0, 0});
    // A kinematic character whose collider sits on a child ("Fist"), touching a static post.
    Object& character = world.CreateObject("Character");
    character.GetTransform().SetPosition({-5, 0, 0});
    Body(character, true);
    Object& fist = world.CreateObject("Fist", &character.GetTransform());
    fist.GetTransform().SetLocalPosition({1, 0, 0});
    fist.AddComponent<SphereCollider>().radius = 0.3f;
    Object& post = world.CreateObject("Post");
    post.GetTransform().SetPosition({0, 0, 0});
    auto& capsule = post.AddComponent<CapsuleCollider>();
    capsule.radius = 0.25f;
    auto& fistLog = fist.AddComponent<ContactLog>();
    auto& characterLog = character.AddComponent<ContactLog>();
    auto& postLog = post.AddComponent<ContactLog>();
    Frames(world, 2);
    character.GetTransform().SetPosition({-1.4f, 0, 0});  // fist centre at -0.4: 0.15 deep
    Frames(world, 3);
    ASSERT_EQ(postLog.entries.size(), 1u);
    EXPECT_EQ(postLog.entries[0].other, "Character");
    EXPECT_FLOAT_EQ(postLog.entries[0].otherPosition.x, -1.4f);
    ASSERT_EQ(fistLog.entries.size(), 1u);
    ASSERT_EQ(characterLog.entries.size(), 1u);
    EXPECT_EQ(fistLog.entries[0].other, "Post");
}

TEST(Contacts, LayerMatrixKeepsACharactersOwnPartsApart) {
    World world;
    auto& physics = PhysicsSystem::Of(world);
    physics.SetGravity({0, 0, 0});
    physics.SetLayerCollision(8, 8, false);
    EXPECT_FALSE(physics.LayersCollide(8, 8));
    EXPECT_TRUE(physics.LayersCollide(8, 0));
    EXPECT_THROW(physics.SetLayerCollision(32, 0, false), std::out_of_range);
    Object& a = Box(world, "Arm", {0, 0, 0});
    Object& b = Box(world, "Body", {0.5f, 0, 0});
    Object& c = Box(world, "Enemy", {-0.5f, 0, 0});
    for (Object* o : {&a, &b, &c}) Body(*o, true);
    a.SetLayer(8);
    b.SetLayer(8);
    auto& log = a.AddComponent<ContactLog>();
    Frames(world, 3);
    ASSERT_EQ(log.entries.size(), 1u);
    EXPECT_EQ(log.entries[0].other, "Enemy");
    // Turning the pair back on takes effect for pairs already overlapping.
    physics.SetLayerCollision(8, 8, true);
    Frames(world, 2);
    ASSERT_EQ(log.entries.size(), 2u);
    EXPECT_EQ(log.entries[1].other, "Body");
}

TEST(Contacts, HookThatDisablesTheOtherColliderStopsItsLaterPairs) {
    // A punch disables the enemy's box in its hook: a second fist touching the same box in the
    // same step reports nothing.
    struct Punch : Component {
        int hits = 0;
        void ContactBegan(const Contact& c) override {
            ++hits;
            c.other->GetComponent<BoxCollider>()->SetEnabled(false);
        }
    };
    World world;
    PhysicsSystem::Of(world).SetGravity({0, 0, 0});
    Object& enemy = Box(world, "Enemy", {0, 0, 0});
    Object& left = Box(world, "Left", {-0.9f, 0, 0}, glm::vec3(1.0f));
    Object& right = Box(world, "Right", {0.9f, 0, 0}, glm::vec3(1.0f));
    Body(left, true);
    Body(right, true);
    auto& p1 = left.AddComponent<Punch>();
    auto& p2 = right.AddComponent<Punch>();
    auto& enemyLog = enemy.AddComponent<ContactLog>();
    Frames(world, 3);
    EXPECT_EQ(p1.hits + p2.hits, 1);
    EXPECT_EQ(enemyLog.entries.size(), 1u);
}

TEST(Contacts, KinematicBodiesUnderOneRootTouchOnlyOnceOneOfThemIsDynamic) {
    World world;
    PhysicsSystem::Of(world).SetGravity({0, 0, 0});
    // A standing enemy: two overlapping kinematic bones under one root; a fist of another root.
    Object& enemy = world.CreateObject("Enemy");
    Object& torso = Box(world, "Torso", {0, 0, 0}, glm::vec3(1.0f), &enemy.GetTransform());
    Object& arm = Box(world, "Arm", {0.8f, 0, 0}, glm::vec3(1.0f), &enemy.GetTransform());
    Body(torso, true);
    Rigidbody& armBody = Body(arm, true);
    auto& torsoLog = torso.AddComponent<ContactLog>();
    Frames(world, 3);
    EXPECT_TRUE(torsoLog.entries.empty());

    Object& fist = Box(world, "Fist", {-0.8f, 0, 0});
    Body(fist, true);
    Frames(world, 3);
    ASSERT_EQ(torsoLog.entries.size(), 1u);
    EXPECT_EQ(torsoLog.entries[0].other, "Fist");

    // Felled: the arm turns dynamic and meets the torso it overlaps.
    armBody.isKinematic = false;
    Frames(world, 2);
    ASSERT_EQ(torsoLog.entries.size(), 2u);
    EXPECT_EQ(torsoLog.entries[1].other, "Arm");
}

TEST(Contacts, SwitchingOffAfterTheWorldSettledTakesEffectAtTheNextStep) {
    // The wall sits under a holder; the mover is kinematic. Everything has been stepped a while,
    // so each switch below comes long after the physics world took the scene in.
    struct Case {
        const char* name;
        void (*set)(Object& holder, Object& wall, Object& mover, bool on);
    };
    const Case cases[] = {
        {"wall's collider switched off",
         [](Object&, Object& wall, Object&, bool on) { wall.GetComponent<BoxCollider>()->SetEnabled(on); }},
        {"wall's object inactive", [](Object&, Object& wall, Object&, bool on) { wall.SetActive(on); }},
        {"wall's parent inactive", [](Object& holder, Object&, Object&, bool on) { holder.SetActive(on); }},
        // Without its body the mover's collider is a static object, and two static objects never
        // touch.
        {"mover's body switched off",
         [](Object&, Object&, Object& mover, bool on) { mover.GetComponent<Rigidbody>()->SetEnabled(on); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        World world;
        Object& holder = world.CreateObject("Holder");
        Object& wall = Box(world, "Wall", {0, 0, 0}, glm::vec3(1.0f), &holder.GetTransform());
        Object& mover = Box(world, "Mover", {-3, 0, 0});
        Body(mover, true);
        auto& log = mover.AddComponent<ContactLog>();
        Frames(world, 10);
        c.set(holder, wall, mover, false);
        mover.GetTransform().SetPosition({-0.9f, 0, 0});
        Frames(world, 3);
        EXPECT_TRUE(log.entries.empty());
        c.set(holder, wall, mover, true);
        Frames(world, 1);
        EXPECT_EQ(log.entries.size(), 1u) << "back on while overlapping: the pair starts now";
        // Off and on again between two steps: nothing to take, and the pair goes on touching.
        c.set(holder, wall, mover, false);
        c.set(holder, wall, mover, true);
        Frames(world, 3);
        EXPECT_EQ(log.entries.size(), 1u);
    }
}

TEST(Contacts, ASleepingBodyStaysTouchingWhatItLiesOnAndIsToldOnlyOfWhatIsNew) {
    World world;
    Object& floor = Box(world, "Floor", {0, -0.5f, 0}, {20, 1, 20});
    (void)floor;
    Object& lower = Box(world, "Lower", {0, 0.6f, 0});
    Rigidbody& lowerBody = Body(lower, false);
    auto& lowerLog = lower.AddComponent<ContactLog>();
    Frames(world, 240);
    ASSERT_TRUE(lowerBody.IsSleeping()) << "settled on the floor and asleep";
    ASSERT_EQ(lowerLog.entries.size(), 1u);
    EXPECT_EQ(lowerLog.entries[0].other, "Floor");

    // Long asleep on the floor, then landed on: the box on top is new, the floor is not.
    Frames(world, 120);
    Object& upper = Box(world, "Upper", {0, 2.0f, 0});
    Body(upper, false);
    auto& upperLog = upper.AddComponent<ContactLog>();
    Frames(world, 60);
    ASSERT_EQ(lowerLog.entries.size(), 2u);
    EXPECT_EQ(lowerLog.entries[1].other, "Upper");
    ASSERT_FALSE(upperLog.entries.empty());
    EXPECT_EQ(upperLog.entries[0].other, "Lower");

    // Both asleep again, then lifted clear by code and dropped: the floor is new once more.
    Frames(world, 240);
    ASSERT_TRUE(lowerBody.IsSleeping());
    const size_t before = lowerLog.entries.size();
    lower.GetTransform().SetPosition({5, 1.5f, 0});
    Frames(world, 90);
    ASSERT_EQ(lowerLog.entries.size(), before + 1);
    EXPECT_EQ(lowerLog.entries.back().other, "Floor");
}

// Bullet keeps contact manifolds and collision algorithms in fixed pools and takes more from the
// heap past them: a crowd of touching pairs larger than the pools is still told, pair by pair.
TEST(Contacts, MoreTouchingPairsThanBulletsPoolsHoldAreAllTold) {
    World world;
    constexpr int kSide = 36;  // 1296 pairs, more than the pools' 1024
    std::vector<ContactLog*> walls, movers;
    std::vector<Object*> moving;
    for (int i = 0; i < kSide * kSide; ++i) {
        const glm::vec3 at{6.0f * static_cast<float>(i % kSide), 0.0f, 6.0f * static_cast<float>(i / kSide)};
        Object& wall = Box(world, "Wall" + std::to_string(i), at);
        Object& mover = Box(world, "Mover" + std::to_string(i), at + glm::vec3(-3.0f, 0.0f, 0.0f));
        Body(mover, true);
        walls.push_back(&wall.AddComponent<ContactLog>());
        movers.push_back(&mover.AddComponent<ContactLog>());
        moving.push_back(&mover);
    }
    Frames(world, 2);
    for (Object* m : moving) m->GetTransform().Translate({2.1f, 0.0f, 0.0f});  // 0.1 deep
    Frames(world, 3);
    for (size_t i = 0; i < walls.size(); ++i) {
        ASSERT_EQ(walls[i]->entries.size(), 1u) << "wall " << i;
        ASSERT_EQ(movers[i]->entries.size(), 1u) << "mover " << i;
        EXPECT_EQ(walls[i]->entries[0].other, "Mover" + std::to_string(i));
        EXPECT_FALSE(walls[i]->entries[0].points.empty()) << "wall " << i;
    }
}
