// Running into something with the body: stop, arms in, pushed back, walk on.
#include <gtest/gtest.h>

#include "tests/gameplay/support/PlayerRigFixture.h"

using namespace Platform;
using namespace Punchrun;
using namespace Punchrun::Testing;

namespace {
// What the contact rules do when the body runs into an enemy.
void Bump(PlayerLevel& l) {
    l.player->bumped = true;
    l.cameras->SetCameraShake(0.15f);
}
}  // namespace

TEST(PlayerBump, BeforeAnyPressTheCharacterIsPushedBackAtOnceAndWalksOnAtSixAndAHalf) {
    World world;
    PlayerLevelOptions options;
    options.rig.startPercent = 0.3;
    options.rig.followSpeed = 3.0f;
    PlayerLevel l(world, options);
    PlayerManager& p = *l.player;
    l.StartPlaying();
    l.Tick(5);
    Bump(l);
    l.Tick();
    const double old = p.oldPercent;
    EXPECT_FLOAT_EQ(p.oldPercent, static_cast<float>(l.rig.follower->Percent() + l.dt * 0.09f));
    EXPECT_FALSE(l.rig.follower->follow);
    EXPECT_EQ(l.level->inputState, LevelManager::InputState::Passive);

    int frames = 1;
    double last = l.rig.follower->Percent();
    while (p.bumped && frames < 200) {
        l.Tick();
        ++frames;
        if (p.bumped) {
            EXPECT_NEAR(last - l.rig.follower->Percent(), l.dt * 0.09, 1e-7);
            last = l.rig.follower->Percent();
        }
    }
    // 0.045 at 0.09 per second: half a second of push-back, then one frame to resume.
    EXPECT_EQ(frames, 27);
    const double pushed = old - l.rig.follower->Percent();
    EXPECT_GT(pushed, 0.045 - 1e-6);
    EXPECT_LT(pushed, 0.045 + l.dt * 0.09 + 1e-6);
    EXPECT_TRUE(l.rig.follower->follow);
    EXPECT_FLOAT_EQ(l.rig.follower->followSpeed, 6.5f);
    EXPECT_EQ(l.level->inputState, LevelManager::InputState::Active);
    EXPECT_FLOAT_EQ(p.time, 3.0f);
    EXPECT_TRUE(p.backstretch);
    EXPECT_EQ(l.gameCam->noise.amplitudeGain, 0.0f);
}

TEST(PlayerBump, StretchedArmsSnapBackFirstAndTheShakeEndsHalfASecondIn) {
    World world;
    PlayerLevelOptions options;
    options.rig.startPercent = 0.3;
    PlayerLevel l(world, options);
    PlayerManager& p = *l.player;
    PathMesh& right = *l.rig.rightArm;
    l.StartPlaying();
    l.Press();
    l.Tick(50);
    const float value = p.value;
    Bump(l);
    l.Tick();
    EXPECT_FALSE(p.stretch);
    EXPECT_EQ(p.value, value);  // the bump's first frame skips the stretch
    const double standing = l.rig.follower->Percent();

    // Quick return: the tube empties at 5 clip ranges per second, the character stands.
    int returning = 1;
    while (right.Channel(0).end - right.Channel(0).start > 0.0 && returning < 100) {
        l.Press();  // ignored: the input is switched off during a bump
        l.Tick();
        l.Release();
        ++returning;
        EXPECT_DOUBLE_EQ(l.rig.follower->Percent(), standing);
    }
    EXPECT_FALSE(p.stretch);
    EXPECT_LE(returning, 10);  // (1 − 0.01765952) / (5 × 0.02)
    EXPECT_EQ(l.gameCam->noise.amplitudeGain, 3.0f);

    // Pushed back after that; the shake stops once the bump is half a second old.
    while (p.time > 2.5f) l.Tick();
    EXPECT_TRUE(p.bumped);
    EXPECT_LT(l.rig.follower->Percent(), standing);
    EXPECT_EQ(l.gameCam->noise.amplitudeGain, 0.0f);
    EXPECT_EQ(l.rig.rightHand->GetTransform().LocalScale(), glm::vec3(1.0f));
    for (int i = 0; i < 100 && p.bumped; ++i) l.Tick();
    EXPECT_FALSE(p.bumped);
    EXPECT_FLOAT_EQ(l.rig.follower->followSpeed, 6.5f);
}

TEST(PlayerBump, ABumpCloseToTheTrackStartEndsThereInsteadOfPushingForEver) {
    World world;
    PlayerLevelOptions options;
    options.rig.startPercent = 0.01;
    PlayerLevel l(world, options);
    PlayerManager& p = *l.player;
    l.StartPlaying();
    l.Tick();
    Bump(l);
    for (int i = 0; i < 200 && p.bumped; ++i) l.Tick();
    EXPECT_FALSE(p.bumped);
    EXPECT_EQ(l.level->inputState, LevelManager::InputState::Active);
    EXPECT_TRUE(l.rig.follower->follow);
    EXPECT_LT(l.rig.follower->Percent(), 0.01);
}

TEST(PlayerBump, InTheFinalPhaseABumpIsNotLookedAt) {
    World world;
    PlayerLevel l(world);
    PlayerManager& p = *l.player;
    l.StartPlaying();
    l.level->levelState = LevelManager::LevelState::Hitting;
    l.Tick();
    Bump(l);
    l.Tick(10);
    EXPECT_TRUE(p.bumped);
    EXPECT_TRUE(l.rig.follower->follow);
    EXPECT_FLOAT_EQ(p.time, 3.0f);
}
