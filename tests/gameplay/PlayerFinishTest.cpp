// The finish line, the final phase and its punch, and the tutorial's finish.
#include <gtest/gtest.h>

#include "platform/core/MathUtil.h"
#include "tests/gameplay/support/PlayerRigFixture.h"

using namespace Platform;
using namespace Punchrun;
using namespace Punchrun::Testing;

namespace {
using State = LevelManager::LevelState;

PlayerLevelOptions NearTheFinish(float trackLength = 100.0f) {
    PlayerLevelOptions o;
    o.rig.trackLength = trackLength;
    o.rig.startPercent = 0.49;
    o.finishPercent = 0.5;
    o.lastStretchPercent = 0.9;
    return o;
}

// Ticks until the level leaves Playing (at most `limit` frames).
void PlayToTheFinish(PlayerLevel& l, int limit = 500) {
    for (int i = 0; i < limit && l.level->levelState == State::Playing; ++i) l.Tick();
}
}  // namespace

TEST(PlayerFinish, HoldingAcrossTheLineClearsTheArmsAndStartsTheFinalPhaseInTheSameFrame) {
    World world;
    PlayerLevel l(world, NearTheFinish());
    PlayerManager& p = *l.player;
    l.StartPlaying();
    l.Press();
    PlayToTheFinish(l);
    ASSERT_EQ(l.level->levelState, State::Hitting);
    EXPECT_GE(l.rig.follower->Percent(), 0.5);

    EXPECT_FALSE(p.stretch);
    EXPECT_FALSE(p.unstretch);
    EXPECT_FALSE(p.backstretch);
    for (PlayerRig::Side side : {PlayerRig::Right, PlayerRig::Left}) {
        PathMesh& arm = *l.rig.Arm(side);
        EXPECT_EQ(arm.ClipFrom(), arm.ClipTo());
        EXPECT_EQ(arm.Channel(0).start, 0.0);
        EXPECT_EQ(arm.Channel(0).end, 0.0);
        EXPECT_EQ(arm.Channel(1).minScale, glm::vec3(0.0f));
        EXPECT_EQ(arm.SizeKey(2).start, 0.9);
        EXPECT_EQ(arm.SizeKey(2).end, 1.0);
    }
    EXPECT_EQ(l.rig.rightArm->GetObject().Tag(), "Untagged");
    EXPECT_EQ(l.rig.leftArm->GetObject().Tag(), "PlayerArm");
    EXPECT_EQ(l.rig.rightHand->GetTransform().LocalScale(), glm::vec3(1.0f));
    EXPECT_TRUE(l.rig.follower->follow);
    EXPECT_FLOAT_EQ(l.rig.follower->followSpeed, 1.0f);
    EXPECT_EQ(l.hitCam->priority, 11);
    EXPECT_TRUE(l.holdCanvas->ActiveSelf());
    EXPECT_FALSE(l.progressCanvas->ActiveSelf());
    EXPECT_EQ(l.level->inputState, LevelManager::InputState::Active);
    EXPECT_FLOAT_EQ(p.value, -0.5f);
    EXPECT_FLOAT_EQ(p.time, 3.0f);
}

TEST(PlayerFinish, AStretchInTheFinalPhaseKeepsItsSpeedAndItsPunchCreepsByTrackLength) {
    struct Case {
        float trackLength;
        float share;  // of the arm path per second while the final punch grows
    };
    for (const Case& c : {Case{300.0f, 1.0f / 30.0f}, Case{301.0f, 1.0f / 55.0f}}) {
        SCOPED_TRACE(c.trackLength);
        World world;
        PlayerLevelOptions options = NearTheFinish(c.trackLength);
        options.rig.startPercent = 0.499;
        PlayerLevel l(world, options);
        PlayerManager& p = *l.player;
        l.StartPlaying();
        PlayToTheFinish(l);
        ASSERT_EQ(l.level->levelState, State::Hitting);
        l.level->wayLength = c.trackLength;  // pinned: the thresholds sit on the boundary

        l.Press();
        l.Tick();
        EXPECT_TRUE(p.backstretch);
        for (int i = 0; i < 25; ++i) {
            l.Tick();
            EXPECT_FLOAT_EQ(l.rig.follower->followSpeed, 3.5f);
        }
        const float span = static_cast<float>(l.rig.rightArm->ClipTo() - l.rig.rightArm->ClipFrom());
        l.log.Clear();
        l.Release();
        l.Tick();
        const float a = c.trackLength * span;
        EXPECT_FLOAT_EQ(p.speedLevel, a / 10.0f);
        EXPECT_FLOAT_EQ(p.boostLevel, std::max(a / 200.0f, 0.02f));
        EXPECT_NEAR(p.stretchLevel, l.rig.rightSP->Percent() + p.boostLevel, 1e-6);
        EXPECT_EQ(l.punchFollowCam->priority, 20);
        EXPECT_FALSE(l.holdCanvas->ActiveSelf());
        EXPECT_FALSE(l.rig.follower->follow);

        // Spring back at 2 clip ranges per second, without log lines.
        double start = l.rig.rightArm->Channel(0).start;
        l.Tick();
        EXPECT_NEAR(l.rig.rightArm->Channel(0).start - start, 2.0 * l.dt, 1e-6);
        for (int i = 0; i < 100 && p.backstretch; ++i) l.Tick();
        ASSERT_FALSE(p.backstretch);
        EXPECT_TRUE(l.log.Infos().empty());

        const double before = l.rig.rightArm->ClipTo();
        l.Tick();
        EXPECT_NEAR(l.rig.rightArm->ClipTo() - before, c.share * l.dt, 1e-7);
    }
}

TEST(PlayerFinish, WithoutATouchTheLastStretchMarkForcesTheFinalPunchWhichHoldsOneSecondAndWins) {
    World world;
    PlayerLevelOptions options = NearTheFinish();
    options.lastStretchPercent = 0.505;
    PlayerLevel l(world, options);
    PlayerManager& p = *l.player;
    l.StartPlaying();
    PlayToTheFinish(l);
    ASSERT_EQ(l.level->levelState, State::Hitting);

    // Walking at speed 1 to the mark, where the character stops under the punch camera.
    for (int i = 0; i < 200 && !p.last; ++i) l.Tick();
    ASSERT_TRUE(p.last);
    EXPECT_GE(l.rig.follower->Percent(), 0.505);
    EXPECT_FALSE(p.once);
    EXPECT_FALSE(l.rig.follower->follow);
    EXPECT_EQ(l.punchFollowCam->priority, 20);
    EXPECT_FALSE(l.holdCanvas->ActiveSelf());
    EXPECT_EQ(l.level->inputState, LevelManager::InputState::Passive);
    EXPECT_FALSE(p.unstretch);  // thrown from the next frame

    // Forced every frame: the release is redone each time (the spine control restarts from 0,
    // and the punch adds one frame to it); with no tube the spring back is skipped.
    l.Tick();
    EXPECT_TRUE(p.unstretch);
    EXPECT_FALSE(p.backstretch);
    int frames = 0, holding = 0;
    while (l.level->levelState == State::Hitting && frames < 500) {
        EXPECT_FLOAT_EQ(p.splineRotation, 1.5f * l.dt);
        EXPECT_TRUE(p.last);
        if (p.time < 3.0f) {
            ++holding;
            EXPECT_FALSE(l.rig.animator->IsEnabled());
            EXPECT_EQ(l.rig.spine->GetTransform().LocalRotation(), glm::quat(1, 0, 0, 0));
            EXPECT_EQ(l.level->inputState, LevelManager::InputState::Passive);
            EXPECT_EQ(l.rig.animator->GetInteger(PlayerManager::Animation), 1);
        }
        l.Tick();
        ++frames;
    }
    // One second of holding at full reach, then the fist is back and the level won.
    EXPECT_NEAR(holding * l.dt, 1.0f, l.dt * 1.01f);
    EXPECT_EQ(l.level->levelState, State::Finished);
    EXPECT_TRUE(p.go);
    EXPECT_FALSE(p.unstretch || p.last);
    EXPECT_TRUE(l.rig.animator->IsEnabled());
    EXPECT_EQ(l.rig.animator->GetInteger(PlayerManager::Animation), 2);
    EXPECT_EQ(l.level->inputState, LevelManager::InputState::Active);

    // Finished: the late step does nothing any more.
    l.Press();
    l.Tick(5);
    EXPECT_FALSE(p.stretch);
}

TEST(PlayerFinish, TheTutorialFinishesAtTheLineOnceTheArmsAreInWithoutAFinalPhase) {
    World world;
    PlayerLevelOptions options = NearTheFinish();
    options.rig.startPercent = 0.47;
    PlayerLevel l(world, options);
    PlayerManager& p = *l.player;
    p.tutorial = true;
    l.StartPlaying();
    l.Press();
    l.Tick(5);
    // The tutorial ends the stretch itself and sets a slow punch.
    l.Release();
    l.Tick();
    p.stretch = false;
    p.unstretch = true;
    p.speedLevel = 1.0f;
    p.stretchLevel = 0.6f;
    l.rig.follower->followSpeed = 6.5f;

    while (l.rig.follower->Percent() < 0.5) l.Tick();
    // The finish frame: the tutorial camera, the character stops, the spring back is helped by
    // a quick return each frame until the tube is empty.
    EXPECT_EQ(l.hitCam->priority, 50);
    EXPECT_FALSE(l.rig.follower->follow);
    ASSERT_EQ(l.level->levelState, State::Playing);
    const PathMeshChannel& tube = l.rig.rightArm->Channel(0);
    double start = tube.start;
    int frames = 0;
    while (l.level->levelState == State::Playing && frames < 100) {
        l.Tick();
        ++frames;
        if (l.level->levelState == State::Playing) {
            // Spring back (1 per second) and quick return (5 per second) together.
            EXPECT_NEAR(tube.start - start, 6.0 * l.dt, 1e-6);
            start = tube.start;
        }
    }
    EXPECT_EQ(l.level->levelState, State::Finished);
    EXPECT_FALSE(p.backstretch);
    EXPECT_EQ(l.rig.animator->GetInteger(PlayerManager::Animation), 2);
    EXPECT_EQ(l.hitCam->priority, 50);
    EXPECT_EQ(l.rig.rightArm->GetObject().Tag(), "PlayerArm");
    EXPECT_EQ(l.rig.rightHand->GetTransform().LocalScale(), glm::vec3(1.0f));
}

TEST(PlayerFinish, TheEndOfTheArmPathCountsAsFullReachInTheFinalPunch) {
    World world;
    PlayerLevelOptions options = NearTheFinish();
    options.rig.startPercent = 0.955;
    options.finishPercent = 0.96;
    options.lastStretchPercent = 0.9999;
    PlayerLevel l(world, options);
    PlayerManager& p = *l.player;
    l.StartPlaying();
    PlayToTheFinish(l);
    ASSERT_EQ(l.level->levelState, State::Hitting);
    l.Press();
    l.Tick(50);  // 1 s at 3.5: 3.5 units of stretch, a boost of 0.0175 of the arm path
    l.Release();
    l.Tick();
    ASSERT_GT(p.stretchLevel, 1.0f);
    ASSERT_FALSE(p.last);  // short of the last-stretch mark: the release was the finger's

    for (int i = 0; i < 1000 && p.time >= 3.0f; ++i) l.Tick();
    ASSERT_LT(p.time, 3.0f);  // the hold has begun
    EXPECT_EQ(l.rig.rightArm->ClipTo(), 1.0);
    for (int i = 0; i < 1000 && l.level->levelState == State::Hitting; ++i) l.Tick();
    EXPECT_EQ(l.level->levelState, State::Finished);
    EXPECT_TRUE(p.go);
}
