// The player rig at creation and at the start tap.
#include <gtest/gtest.h>

#include <SDL.h>

#include "platform/core/Log.h"
#include "platform/scene/ComponentRegistry.h"
#include "tests/gameplay/support/PlayerRigFixture.h"

using namespace Platform;
using namespace Punchrun;
using namespace Punchrun::Testing;

TEST(PlayerRig, CreationHidesTheArmsStandsTheCharacterAndKeepsItsPlace) {
    World world;
    PlayerRigOptions options;
    options.startPercent = 0.25;
    // A follower the scene might have linked elsewhere: the character's own one replaces it.
    Object& stray = world.CreateObject("Stray");
    SplineFollower& strayFollower = stray.AddComponent<SplineFollower>();
    PlayerRig rig = BuildPlayerRig(world, options);
    PlayerManager& p = *rig.player;

    EXPECT_EQ(PlayerManager::Instance.TryGet(), &p);
    EXPECT_TRUE(p.backstretch);
    EXPECT_TRUE(p.once);
    EXPECT_FLOAT_EQ(p.time, 3.0f);
    EXPECT_FLOAT_EQ(p.value, -0.5f);
    EXPECT_FALSE(p.stretch || p.unstretch || p.bumped || p.tutorial || p.last || p.go);

    for (PathMesh* arm : {rig.rightArm, rig.leftArm}) {
        EXPECT_EQ(arm->ClipFrom(), 0.0);
        EXPECT_EQ(arm->ClipTo(), 0.0);
        EXPECT_EQ(arm->ColorKey(1).centerStart, 0.0);
    }
    EXPECT_EQ(p.playerSplineFollower.TryGet(), rig.follower);
    EXPECT_NE(p.playerSplineFollower.TryGet(), &strayFollower);
    EXPECT_FALSE(rig.follower->follow);
    EXPECT_FLOAT_EQ(p.startPercent, 0.25f);
    EXPECT_EQ(p.baseColor, options.baseColor);
    EXPECT_EQ(p.animator.TryGet(), rig.animator);
    EXPECT_EQ(rig.animator->GetInteger(PlayerManager::Animation), 0);
    EXPECT_EQ(PlayerManager::Animation, Animator::StringToHash("Animation"));

    // Standing: a few frames do not move the character.
    for (int i = 0; i < 5; ++i) world.Tick(0.02f);
    EXPECT_DOUBLE_EQ(rig.follower->Percent(), 0.25);
}

TEST(PlayerRig, StartGameSetsTheCharacterWalkingAtItsSceneSpeed) {
    World world;
    PlayerLevel l(world);
    l.Press();  // in TaptoStart the late step does nothing at all
    l.Tick();
    EXPECT_FALSE(l.player->stretch);
    l.Release();
    l.Tick();

    l.StartPlaying();
    EXPECT_TRUE(l.rig.follower->follow);
    EXPECT_EQ(l.rig.animator->GetInteger(PlayerManager::Animation), 1);
    const double before = l.rig.follower->Percent();
    l.Tick(50);
    // 1 s at the scene speed of 5 on a track of 100.
    EXPECT_NEAR(l.rig.follower->Percent() - before, 0.05, 1e-6);
}

TEST(PlayerRig, KeyRJumpsToEightTenthsOfTheTrackWhilePlaying) {
    World world;
    PlayerLevel l(world);
    l.StartPlaying();
    SDL_Event key{};
    key.type = SDL_KEYDOWN;
    key.key.keysym.sym = SDLK_r;
    l.input->HandleEvent(key);
    l.Freeze();
    l.Tick();
    EXPECT_DOUBLE_EQ(l.rig.follower->Percent(), 0.8);
}

TEST(PlayerRig, AnIncompleteRigStopsCreationWhereItIsMissingAndLogsOnce) {
    LogCapture log;
    World world;
    PlayerRigOptions options;
    options.withPlayer = false;
    PlayerRig rig = BuildPlayerRig(world, options);
    // The left arm has one colour key only: creation stops after the right arm's key.
    rig.leftArm->colorKeys.resize(1);
    world.BeginCreationBatch();
    PlayerManager& p = rig.character->AddComponent<PlayerManager>();
    p.rightSP = rig.rightSP;
    p.leftSP = rig.leftSP;
    p.rightArm = rig.rightArm;
    p.leftArm = rig.leftArm;
    world.EndCreationBatch();

    EXPECT_EQ(PlayerManager::Instance.TryGet(), &p);
    EXPECT_EQ(rig.rightArm->ColorKey(1).centerStart, 0.0);
    EXPECT_EQ(rig.rightArm->ClipTo(), 0.6);  // never reached
    EXPECT_FALSE(p.playerSplineFollower.Alive());
    EXPECT_EQ(log.Errors().size(), 1u);
    world.Tick(0.02f);  // the game goes on
}

TEST(PlayerRig, SceneFilesNameTheTuningFields) {
    RegisterPlayerManager();
    const ComponentType* type = ComponentRegistry::Find("PlayerManager");
    ASSERT_NE(type, nullptr);
    const std::vector<std::string> fields = {"rightSP",  "leftSP",    "rightArm",        "leftArm",
                                             "leftMesh", "rightMesh", "spineGameObject", "colorToChange"};
    EXPECT_EQ(type->fields, fields);
}
