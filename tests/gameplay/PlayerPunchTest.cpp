// Lifting the finger in play: the punch's numbers, its three phases and their speeds, and what a
// punch that flies several units a frame still breaks.
#include <gtest/gtest.h>

#include <algorithm>

#include "platform/core/MathUtil.h"
#include "platform/physics/SphereCollider.h"
#include "tests/gameplay/support/LevelFixture.h"
#include "tests/gameplay/support/PlayerRigFixture.h"

using namespace Platform;
using namespace Punchrun;
using namespace Punchrun::Testing;

namespace {

// A track of 128 units: stretches of a few units are exact binary fractions of it.
constexpr float TrackLength = 128.0f;

PlayerLevelOptions Options(double startPercent = 0.3) {
    PlayerLevelOptions o;
    o.rig.trackLength = TrackLength;
    o.rig.startPercent = startPercent;
    o.finishPercent = 0.99;
    return o;
}

// Holds the finger for one frame, then stands the character still with the arms stretched over
// `worldUnits` (as measured on the track), ready for the lift.
void StretchOver(PlayerLevel& l, float worldUnits) {
    // The measured length is 128 to within the arc-length fit; pinned so the thresholds are met
    // exactly.
    l.level->wayLength = TrackLength;
    l.StartPlaying();
    l.Press();
    l.Tick();
    l.Freeze();
    // From a clip start of 0.25, a round binary number, so that the span reads back exactly.
    const float span = worldUnits / TrackLength;
    l.rig.rightArm->SetClipRange(0.25, 0.25 + span);
}

}  // namespace

TEST(PlayerPunch, TheLiftSetsSpeedAndReachFromTheStretchLength) {
    struct Case {
        float worldUnits;  // L × span
        float speedLevel, boostLevel;
    };
    const Case cases[] = {
        {1.98f, 1.5f, 0.02f},      // a = 0.99: below 1, the least speed
        {2.0f, 1.0f, 0.02f},       // a = 1 exactly: taken as it is
        {2.4f, 1.2f, 0.02f},       // b = 0.008 exactly: the least boost, a reach of 7 units
        {2.43f, 1.215f, 0.0081f},  // b just above 0.008: b itself, a reach of 2.835 units
        {60.0f, 30.0f, 0.2f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.worldUnits);
        World world;
        PlayerLevel l(world, Options());
        StretchOver(l, c.worldUnits);
        l.Release();
        l.Tick();
        PlayerManager& p = *l.player;
        EXPECT_FLOAT_EQ(p.speedLevel, c.speedLevel);
        EXPECT_FLOAT_EQ(p.boostLevel, c.boostLevel);
        // 350 × boost world units ahead of the character on the right arm path.
        const double p0 = static_cast<float>(l.rig.rightSP->Percent());
        EXPECT_NEAR(p.stretchLevel, p0 + 350.0 * c.boostLevel / TrackLength, 1e-5);

        EXPECT_FALSE(p.stretch);
        EXPECT_TRUE(p.unstretch);
        EXPECT_EQ(l.level->inputState, LevelManager::InputState::Passive);
        EXPECT_FLOAT_EQ(l.rig.follower->followSpeed, 6.5f);
        EXPECT_EQ(l.gameCam->noise.amplitudeGain, 0.0f);
        for (PlayerRig::Side side : {PlayerRig::Right, PlayerRig::Left}) {
            EXPECT_EQ(l.rig.Arm(side)->SizeKey(0).size, 1.0f);
            EXPECT_EQ(l.rig.Arm(side)->SizeKey(1).size, -0.5f);
        }
    }
}

TEST(PlayerPunch, SpringBackPunchOutAndReturnRunAtTheirSpeedsAndLogTheSpeedEachSpringFrame) {
    World world;
    PlayerLevel l(world, Options());
    PlayerManager& p = *l.player;
    PathMesh& right = *l.rig.rightArm;
    PathMesh& left = *l.rig.leftArm;
    StretchOver(l, 4.0f);  // speedLevel 2
    l.log.Clear();
    const float dt = l.dt;
    const double at = l.rig.rightSP->Percent();

    // Spring back: the tube (from 0.01765952 to 1) empties at 2 clip ranges per second while
    // the short piece flies along with it: (1 − 0.01765952) / (2 × 0.02) → 25 frames.
    int springFrames = 0;
    l.Release();
    for (; springFrames < 100; ++springFrames) {
        l.Tick();
        if (!p.backstretch) break;
        EXPECT_DOUBLE_EQ(right.ClipTo(), at);
    }
    EXPECT_EQ(springFrames, 25);
    EXPECT_EQ(l.log.Count("2"), 25u);
    EXPECT_FLOAT_EQ(p.speedLevel, 2.0f);
    for (PathMesh* arm : {&right, &left}) {
        EXPECT_NEAR(arm->Channel(1).end, 0.02283968 + 25 * double(dt * 2.0f), 1e-6);
        EXPECT_NEAR(arm->Channel(1).end - arm->Channel(1).start, 0.02283968, 1e-9);
        EXPECT_EQ(arm->ColorKey(1).centerStart, 0.0);
    }

    // Punch out from the character, one whole arm path per second, until past the reach; the
    // return begins in the frame the tip passes it.
    ASSERT_FALSE(p.backstretch);
    EXPECT_DOUBLE_EQ(right.ClipFrom(), at);
    EXPECT_NEAR(right.ClipTo(), at + dt, 1e-7);  // the first growth came in the same frame
    EXPECT_EQ(right.Channel(0).start, 0.0);
    int outFrames = 1;
    while (right.ClipTo() <= p.stretchLevel && outFrames < 100) {
        EXPECT_EQ(right.Channel(0).end, 1.0);
        l.Tick();
        ++outFrames;
    }
    EXPECT_EQ(outFrames, 2);  // a reach of 14/3 units is 0.036 of the arm path
    EXPECT_NEAR(right.Channel(0).end, 1.0 - 2 * dt, 1e-6);
    const double reached = right.ClipTo();

    // Return: the tube's tip at 2 clip ranges per second, the short piece at speedLevel.
    int returnFrames = 1;
    while (p.unstretch && returnFrames < 100) {
        const double piece = right.Channel(1).end;
        l.Tick();
        ++returnFrames;
        EXPECT_DOUBLE_EQ(right.ClipTo(), reached);
        if (p.unstretch) {
            EXPECT_NEAR(right.Channel(1).end, piece - dt * 2.0f, 1e-6);
        }
    }
    // 1 / (2 × 0.02), and one more when the float steps leave a hair of tube.
    EXPECT_GE(returnFrames, 25);
    EXPECT_LE(returnFrames, 26);
    EXPECT_EQ(l.log.Count("2"), 25u);  // no log line outside the spring back

    // Over: the arms rest and the next press is taken.
    EXPECT_TRUE(p.backstretch);
    EXPECT_EQ(l.level->inputState, LevelManager::InputState::Active);
    EXPECT_FLOAT_EQ(p.time, 3.0f);
    EXPECT_FLOAT_EQ(p.value, -0.5f);
    EXPECT_EQ(p.splineRotation, 0.0f);
    EXPECT_EQ(l.rig.rightHand->GetTransform().LocalScale(), glm::vec3(1.0f));
    EXPECT_EQ(right.Channel(1).minScale, glm::vec3(0.0f));
    EXPECT_EQ(left.Channel(1).minScale, glm::vec3(0.0f));
}

TEST(PlayerPunch, APressDuringThePunchIsIgnoredAndOneAfterItIsTakenFromAnUprightSpine) {
    World world;
    PlayerLevel l(world, Options());
    PlayerManager& p = *l.player;
    StretchOver(l, 4.0f);
    l.Release();
    l.Tick(10);
    l.Press();
    l.Tick();
    EXPECT_FALSE(p.stretch);
    l.Release();
    for (int i = 0; i < 200 && p.unstretch; ++i) l.Tick();
    ASSERT_FALSE(p.unstretch);

    l.Press();
    l.Tick();
    EXPECT_TRUE(p.stretch);
    EXPECT_NEAR(Math::QuatToEuler(l.rig.spine->GetTransform().LocalRotation()).x, 60.0f * 0.5f * l.dt, 1e-3);
}

TEST(PlayerPunch, APunchThatWouldReachPastTheEndOfTheArmPathStillComesHome) {
    // 20 units of stretch give a reach of 23 units: beyond the arm path's end at 0.97.
    World world;
    PlayerLevel l(world, Options(0.97));
    PlayerManager& p = *l.player;
    StretchOver(l, 20.0f);
    l.Release();
    l.Tick();
    ASSERT_GT(p.stretchLevel, 1.0f);
    for (int i = 0; i < 300 && p.unstretch; ++i) l.Tick();
    EXPECT_FALSE(p.unstretch);
    EXPECT_EQ(l.level->inputState, LevelManager::InputState::Active);
    EXPECT_EQ(l.rig.rightArm->ClipTo(), 1.0);
}

TEST(PlayerPunch, InTheTutorialTheLiftLeavesTheStretchToTheTutorial) {
    World world;
    PlayerLevel l(world, Options());
    PlayerManager& p = *l.player;
    p.tutorial = true;
    StretchOver(l, 4.0f);
    p.boostLevel = 0.5f;
    l.Release();
    l.Tick();
    EXPECT_TRUE(p.stretch);
    EXPECT_FALSE(p.unstretch);
    EXPECT_EQ(l.level->inputState, LevelManager::InputState::Passive);
    EXPECT_FLOAT_EQ(p.speedLevel, 2.0f);
    EXPECT_EQ(p.boostLevel, 0.5f);  // the tutorial sets it
    const double end = l.rig.rightArm->ClipTo();
    l.rig.follower->follow = true;
    l.Tick(10);
    EXPECT_GT(l.rig.rightArm->ClipTo(), end);  // still stretching
}

namespace {

// A 500-unit level made in code with a glass box at the middle and the character a little
// before it; the body and the right fist have kinematic bodies and colliders, so the physics
// step reports their touches. The enemy stands well past the box.
LevelOptions LongTrackWithAGlassBox() {
    LevelOptions o;
    o.trackLength = 500.0f;
    o.startPercent = 0.445;
    o.coinPercent = 0.1;
    o.moneybagPercent = 0.3;
    o.glassBoxPercent = 0.5;
    o.enemyPercent = 0.7;
    o.extra = [](World&, LevelRig& r) {
        for (Object* o : {r.player.character, &r.player.rightEnd->GetObject()}) {
            auto& body = o->AddComponent<Rigidbody>();
            body.isKinematic = true;
            body.useGravity = false;
        }
        auto& box = r.player.character->AddComponent<BoxCollider>();
        box.center = {0.0f, 1.0f, 0.0f};
        box.size = {0.8f, 2.0f, 0.6f};
        r.player.rightEnd->GetObject().AddComponent<SphereCollider>().radius = 0.6f;
    };
    return o;
}

}  // namespace

TEST(PlayerPunch, OnALongTrackAPunchBreaksTheGlassBoxItReachesPastHoweverFarItFlies) {
    // Here the fist flies 8.3 units a frame and rests on the first stop past its reach: after the
    // shortest hold that stop touches the box; after the longer ones the fist passes the box
    // between two frames and rests up to 13 units beyond it. Every one breaks the box before the
    // body gets there.
    constexpr float dt = 1.0f / 60.0f;
    for (int hold : {70, 90, 110, 138, 150}) {
        SCOPED_TRACE(hold);
        GameSession session;
        World world;
        world.SetFixedDeltaTime(dt);
        LevelRig r = BuildLevel(world, LongTrackWithAGlassBox());
        world.Tick(dt);
        r.level->StartTheGame();
        world.Tick(dt);
        r.Press();
        for (int i = 0; i < hold; ++i) world.Tick(dt);
        r.Release();
        double furthest = 0.0;
        bool bumped = false;
        for (int i = 0; i < 180; ++i) {
            world.Tick(dt);
            furthest = std::max(furthest, r.player.rightEnd->Percent());
            bumped = bumped || PlayerManager::Instance->bumped;
        }
        // The fist over the box's top edge touches it from 0.83 before its centre (at 250).
        ASSERT_GT(furthest * 500.0, 249.2) << "the punch fell short of the box";
        EXPECT_FALSE(r.glassBox.outer->IsEnabled());
        EXPECT_FALSE(bumped);
    }
}
