// Holding the finger: the press set-up and the stretch frame by frame.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/core/MathUtil.h"
#include "tests/gameplay/support/PlayerRigFixture.h"

using namespace Platform;
using namespace Punchrun;
using namespace Punchrun::Testing;

namespace {
// Reads the local rotation, so the way the character faces along the track does not enter the
// angle; the result is the rotation about x in degrees.
float SpineTiltDegrees(const PlayerRig& rig) {
    return Math::QuatToEuler(rig.spine->GetTransform().LocalRotation()).x;
}
}  // namespace

// The press point is each hand projector's percent in the press frame. It becomes the fixed start
// of that arm's visible clip, while the clip's end moves on with the projector.
TEST(PlayerStretch, APressAnchorsBothArmsAtThePressPointAndTheirEndsFollowTheCharacter) {
    World world;
    PlayerLevel l(world);
    l.StartPlaying();
    l.Tick(10);
    // Both arms are switched off first, so finding them active below proves that the press itself
    // switches them on.
    l.rig.rightArm->GetObject().SetActive(false);
    l.rig.leftArm->GetObject().SetActive(false);
    l.Press();
    l.Tick();

    PlayerManager& p = *l.player;
    const float dt = l.dt;
    EXPECT_TRUE(p.stretch);
    // The press raises the walk to 10 and the same frame already takes off one slowing step: with
    // 0.02 s frames, 10 - 0.06 = 9.94.
    EXPECT_FLOAT_EQ(l.rig.follower->followSpeed, 10.0f - 3.0f * dt);
    const double pressRight = l.rig.rightSP->Percent();
    const double pressLeft = l.rig.leftSP->Percent();
    for (PlayerRig::Side side : {PlayerRig::Right, PlayerRig::Left}) {
        SCOPED_TRACE(side == PlayerRig::Right ? "right" : "left");
        PathMesh& arm = *l.rig.Arm(side);
        EXPECT_TRUE(arm.GetObject().ActiveSelf());
        EXPECT_EQ(arm.Channel(1).minScale, glm::vec3(1.5f));
        EXPECT_EQ(arm.Channel(1).start, 0.0);
        EXPECT_DOUBLE_EQ(arm.Channel(1).end, 0.02283968);
        EXPECT_DOUBLE_EQ(arm.Channel(0).start, 0.01765952);
        EXPECT_EQ(arm.Channel(0).end, 1.0);
        EXPECT_EQ(arm.SizeKey(2).size, 0.0f);
        EXPECT_EQ(arm.SizeKey(0).start, 0.0);
        // This key also moves in the press frame: with 0.02 s frames its end is 0.1 - 0.0004 =
        // 0.0996.
        EXPECT_NEAR(arm.SizeKey(0).end, 0.1 - 0.02 * dt, 1e-9);
        EXPECT_EQ(arm.OffsetKey(0).centerStart, 1.0);
        EXPECT_EQ(arm.OffsetKey(0).centerEnd, 1.0);
        // The set-up's 1.72 is replaced in the same frame by the projector's height − 0.08.
        EXPECT_FLOAT_EQ(arm.OffsetKey(0).offset.y, 1.2f - 0.08f);
        EXPECT_EQ(arm.OffsetKey(0).offset.x, 0.0f);
        const double press = side == PlayerRig::Right ? pressRight : pressLeft;
        EXPECT_DOUBLE_EQ(arm.ClipFrom(), press);
        // The gap is a float widened to double. A plain 0.0001 differs from it by more than
        // EXPECT_DOUBLE_EQ tolerates.
        EXPECT_DOUBLE_EQ(arm.ClipTo(), press + double(0.0001f));
        EXPECT_DOUBLE_EQ(l.rig.End(side)->Percent(), arm.ClipTo());
    }
    EXPECT_EQ(l.rig.rightHand->GetTransform().LocalScale(), glm::vec3(0.5f, 0.0f, 0.0f));
    EXPECT_EQ(l.rig.leftHand->GetTransform().LocalScale(), glm::vec3(0.5f, 0.0f, 0.0f));

    // Half a second at a little over 9 units per second carries the character about 4.6 units,
    // some 0.046 of a 100-unit track, so the 0.01 asked for below leaves ample margin.
    l.Tick(25);
    for (PlayerRig::Side side : {PlayerRig::Right, PlayerRig::Left}) {
        PathMesh& arm = *l.rig.Arm(side);
        EXPECT_DOUBLE_EQ(arm.ClipFrom(), side == PlayerRig::Right ? pressRight : pressLeft);
        EXPECT_DOUBLE_EQ(arm.ClipTo(), l.rig.Projector(side)->Percent() + double(0.0001f));
        EXPECT_GT(arm.ClipTo() - arm.ClipFrom(), 0.01);
    }
}

TEST(PlayerStretch, SpineTiltAndColourKeyRampWithTheHoldAndStopAtTheirLimits) {
    struct Case {
        int frames;  // of 0.02 s, the press frame included
        // The value starts at -0.5 and gains 0.5 per second, so it passes zero after one second;
        // 100 frames give -0.5 + 2 × 0.5 = 0.5. The colour key fits 0.7 times the value clamped to
        // 0..1, and the tilt 30 degrees per second up to 60.
        float value, centerStart, tilt;
    };
    const Case cases[] = {
        {25, -0.25f, 0.0f, 15.0f},  // half a second: no colour yet, a quarter of the tilt
        {100, 0.5f, 0.35f, 60.0f},  // two seconds: full tilt, half the colour
        {200, 1.5f, 0.7f, 60.0f},   // four seconds: both held at their limits
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.frames);
        // A new world for each case, so that every hold starts from the initial value.
        World world;
        PlayerLevel l(world);
        l.StartPlaying();
        l.Press();
        l.Tick(c.frames);
        EXPECT_NEAR(l.player->value, c.value, 1e-4);
        EXPECT_NEAR(l.rig.rightArm->ColorKey(1).centerStart, c.centerStart, 1e-4);
        EXPECT_NEAR(l.rig.leftArm->ColorKey(1).centerStart, c.centerStart, 1e-4);
        EXPECT_NEAR(SpineTiltDegrees(l.rig), c.tilt, 1e-3);
    }
}

// Two frame lengths tell the two kinds of step apart: the speed must agree after equal time, the
// offset key after an equal number of frames.
TEST(PlayerStretch, TheWalkSlowsByThreePerSecondDownToOneWhileTheOffsetKeyCreepsPerFrame) {
    for (float dt : {0.02f, 0.01f}) {
        SCOPED_TRACE(dt);
        World world;
        PlayerLevelOptions options;
        options.dt = dt;
        PlayerLevel l(world, options);
        l.StartPlaying();
        l.Press();
        l.Tick();
        // Per frame, whatever the frame's length: 10 × 0.0005 in the press frame.
        EXPECT_NEAR(l.rig.rightArm->OffsetKey(0).start, 0.5 - 0.005, 1e-6);
        EXPECT_NEAR(l.rig.leftArm->OffsetKey(0).start, 0.5 - 0.005, 1e-6);

        // Rounded, because a plain cast would drop a frame if the float division came out just
        // under 100.
        const int perSecond = static_cast<int>(std::lround(1.0f / dt));
        // The press frame has already been counted, hence one frame fewer for the first second.
        l.Tick(perSecond - 1);
        EXPECT_NEAR(l.rig.follower->followSpeed, 7.0f, 1e-3);
        l.Tick(2 * perSecond);
        const float settled = l.rig.follower->followSpeed;
        // Three seconds take 10 down to about 1. A step is taken only while the speed is above 1,
        // so the last one may end below it, but by less than 3 × dt.
        EXPECT_LE(settled, 1.0f);
        EXPECT_GT(settled, 1.0f - 3.0f * dt);
        const double offset = l.rig.rightArm->OffsetKey(0).start;
        l.Tick(perSecond);
        EXPECT_EQ(l.rig.follower->followSpeed, settled);
        // The offset key stops together with the slowing, so even another second of holding leaves
        // it exactly where it was.
        EXPECT_EQ(l.rig.rightArm->OffsetKey(0).start, offset);
    }
}

TEST(PlayerStretch, TheShakeGrowsWithTheStretchInWorldUnits) {
    World world;
    PlayerLevelOptions options;
    options.rig.trackLength = 500.0f;
    options.rig.startPercent = 0.3;
    PlayerLevel l(world, options);
    l.StartPlaying();
    l.Press();
    // The press frame sets the clip's start, so it has to run before the test writes its own.
    l.Tick();
    l.Freeze();
    // A stretch of 0.1 of a 500-unit arm path: 50 world units.
    l.rig.rightArm->SetClipFrom(l.rig.rightArm->ClipTo() - 0.1);
    l.Tick();
    EXPECT_NEAR(l.gameCam->noise.amplitudeGain, 20.0f / 15.0f, 1e-4);
}

TEST(PlayerStretch, ShortStretchesPulseSlowlyAndLongOnesFastInSizeAndColour) {
    struct Case {
        double worldUnits;
        float omega;
    };
    // The two lengths lie just either side of 10 world units, where the pulse changes speed.
    for (const Case& c : {Case{9.99, 5.0f}, Case{10.01, 30.0f}}) {
        SCOPED_TRACE(c.worldUnits);
        World world;
        PlayerLevelOptions options;
        options.rig.colorToChange = {1.0f, 0.0f, 0.0f, 0.5f};
        options.rig.startPercent = 0.3;
        PlayerLevel l(world, options);
        l.StartPlaying();
        l.Press();
        l.Tick();
        // Without this the walk would lengthen the stretch by over 2 units in 13 frames and carry
        // the 9.99 case past 10.
        l.Freeze();
        l.rig.rightArm->SetClipFrom(l.rig.rightArm->ClipTo() - c.worldUnits / 100.0);
        l.Tick(13);  // T = 0.28 s: sin 5T and sin 30T are far apart and both positive

        const float t = static_cast<float>(world.Time().time);
        const float s = Math::Clamp01(std::sin(c.omega * t));
        const float other = Math::Clamp01(std::sin((c.omega == 5.0f ? 30.0f : 5.0f) * t));
        // Guards the test itself: at 0.28 s the sines are about 0.985 and 0.855, far enough apart
        // that a pulse at the wrong speed cannot pass.
        ASSERT_GT(std::abs(s - other), 0.1f);
        const glm::vec4 base = options.rig.baseColor, change = options.rig.colorToChange;
        // Red, green and blue go from the base towards the other colour by the clamped sine, but
        // alpha is expected at 1 although colorToChange carries 0.5.
        const glm::vec4 expected{base.x + (change.x - base.x) * s, base.y + (change.y - base.y) * s,
                                 base.z + (change.z - base.z) * s, 1.0f};
        for (PlayerRig::Side side : {PlayerRig::Right, PlayerRig::Left}) {
            EXPECT_NEAR(l.rig.Arm(side)->SizeKey(3).size, 0.5f * s, 1e-5);
            const glm::vec4 color = PlayerRig::Color(*l.rig.MaterialOf(side));
            for (int i = 0; i < 4; ++i) EXPECT_NEAR(color[i], expected[i], 1e-5) << i;
            // The grip pulse always beats at 5 per second.
            EXPECT_NEAR(l.rig.Arm(side)->SizeKey(0).size, 1.5f * Math::Clamp01(std::sin(5.0f * t)), 1e-5);
        }
    }
}

TEST(PlayerStretch, ReleasingRestoresTheBaseColourOnBothArmsAndTheScenesMaterialIsNeverPainted) {
    World world;
    PlayerLevel l(world);
    l.StartPlaying();
    l.Press();
    l.Tick(20);
    // The pulse passes through the base colour whenever its clamped sine is zero; this makes sure
    // the arm is really tinted before the release.
    ASSERT_NE(PlayerRig::Color(*l.rig.MaterialOf(PlayerRig::Right)), l.player->baseColor);
    l.Release();
    l.Tick();
    EXPECT_EQ(PlayerRig::Color(*l.rig.MaterialOf(PlayerRig::Right)), l.player->baseColor);
    EXPECT_EQ(PlayerRig::Color(*l.rig.MaterialOf(PlayerRig::Left)), l.player->baseColor);

    // Another level holding the scene's material sees its colour untouched by the pulse.
    l.Press();
    l.Tick(20);
    // The pointers are compared as well as the colours: each arm must draw with a material of its
    // own, not the one the scene supplied.
    EXPECT_NE(l.rig.MaterialOf(PlayerRig::Right), l.rig.rightMaterial.get());
    EXPECT_NE(l.rig.MaterialOf(PlayerRig::Left), l.rig.leftMaterial.get());
    EXPECT_EQ(PlayerRig::Color(*l.rig.rightMaterial), l.player->baseColor);
    EXPECT_EQ(PlayerRig::Color(*l.rig.leftMaterial), l.player->baseColor);
}
