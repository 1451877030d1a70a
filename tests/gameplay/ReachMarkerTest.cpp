// The reach marker: while a stretch is held it stands where the punch would land if the finger
// came up now, and the punch that follows the lift goes exactly there, in play (where a longer
// stretch can reach less) and in the final phase; it hides at rest, after the lift and in the
// tutorial.
#include <gtest/gtest.h>

#include <algorithm>

#include "gameplay/ReachMarker.h"
#include "platform/spline/PathMesh.h"
#include "platform/spline/SplinePath.h"
#include "tests/gameplay/support/PlayerRigFixture.h"

using namespace Platform;
using namespace Punchrun;
using namespace Punchrun::Testing;

namespace {

constexpr float TrackLength = 128.0f;
constexpr float Lift = 0.05f;

struct Marked {
    PlayerLevel level;
    ReachMarker* marker;
    Object* mark;
};

PlayerLevelOptions Options(double finishPercent) {
    PlayerLevelOptions o;
    o.rig.trackLength = TrackLength;
    o.rig.startPercent = 0.3;
    o.finishPercent = finishPercent;
    o.lastStretchPercent = 0.95;
    return o;
}

// The level, then the marker after the player, as the level prefab orders them.
void AddMarker(World& world, ReachMarker*& marker, Object*& mark) {
    Object& holder = world.CreateObject("Reach");
    mark = &world.CreateObject("Mark", &holder.GetTransform());
    mark->SetActive(false);
    marker = &holder.AddComponent<ReachMarker>();
    marker->mark.Reset(mark);
    marker->lift = Lift;
    marker->pulse = 0.0f;
}

// Holds a stretch over `worldUnits` with the character standing still, as the punch tests do.
void HoldOver(PlayerLevel& l, float worldUnits) {
    l.Press();
    l.Tick();
    l.Freeze();
    l.rig.rightArm->SetClipRange(0.25, 0.25 + worldUnits / TrackLength);
}

// The marker's step as the frame runs it after the player's: it reads the stretch just set, which
// the lift in the next tick reads too.
void Show(ReachMarker& marker) {
    marker.LateFrameStep();
}

}  // namespace

TEST(ReachMarker, StandsWhereTheLiftSendsThePunchInPlay) {
    struct Case {
        float worldUnits;  // the stretch, L × span
        float reach;       // world units ahead of the character the punch flies
    } cases[] = {
        {1.98f, 7.0f},     // the least boost
        {2.4f, 7.0f},      // at the threshold, still the least boost
        {2.43f, 2.835f},   // just past it the reach dips
        {60.0f, 70.0f},    // a long stretch reaches far
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.worldUnits);
        World world;
        PlayerLevel l(world, Options(0.99));
        ReachMarker* marker = nullptr;
        Object* mark = nullptr;
        AddMarker(world, marker, mark);
        l.level->wayLength = TrackLength;
        l.StartPlaying();
        l.Tick();
        EXPECT_LT(marker->LandingPercent(), 0.0);  // nothing held: nothing shown
        EXPECT_FALSE(mark->ActiveSelf());

        HoldOver(l, c.worldUnits);
        Show(*marker);
        ASSERT_TRUE(mark->ActiveSelf());
        const double landing = marker->LandingPercent();
        const double p0 = static_cast<float>(l.rig.rightSP->Percent());
        EXPECT_NEAR(landing, p0 + c.reach / TrackLength, 1e-5);
        // On the track between the two arms' paths, just above them.
        const glm::vec3 expected = (l.rig.rightArm->path->EvaluatePosition(landing) +
                                    l.rig.leftArm->path->EvaluatePosition(landing)) * 0.5f +
                                   glm::vec3(0.0f, Lift, 0.0f);
        const glm::vec3 at = mark->GetTransform().Position();
        EXPECT_NEAR(at.x, expected.x, 1e-4f);
        EXPECT_NEAR(at.y, expected.y, 1e-4f);
        EXPECT_NEAR(at.z, expected.z, 1e-4f);

        l.Release();
        l.Tick();
        // The punch takes the very reach the marker showed, and the marker goes.
        EXPECT_EQ(l.player->stretchLevel, static_cast<float>(landing));
        EXPECT_FALSE(mark->ActiveSelf());
        EXPECT_LT(marker->LandingPercent(), 0.0);
    }
}

TEST(ReachMarker, FollowsTheFinalPunchsOwnReach) {
    struct Case {
        float worldUnits;
    } cases[] = {{0.5f}, {6.0f}, {40.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.worldUnits);
        World world;
        PlayerLevel l(world, Options(0.31));
        ReachMarker* marker = nullptr;
        Object* mark = nullptr;
        AddMarker(world, marker, mark);
        l.level->wayLength = TrackLength;
        l.StartPlaying();
        for (int i = 0; i < 200 && l.level->levelState != LevelManager::LevelState::Hitting; ++i) l.Tick();
        ASSERT_EQ(l.level->levelState, LevelManager::LevelState::Hitting);
        HoldOver(l, c.worldUnits);
        Show(*marker);
        ASSERT_TRUE(mark->ActiveSelf());
        const double landing = marker->LandingPercent();
        // Here the boost is a share of the arm path: the percent where the character stands plus
        // the larger of L × span / 200 and 0.02.
        const double p0 = l.rig.rightSP->Percent();
        EXPECT_NEAR(landing, std::min(1.0, p0 + std::max(c.worldUnits / 200.0, 0.02)), 1e-5);
        l.Release();
        l.Tick();
        EXPECT_EQ(l.player->stretchLevel, static_cast<float>(landing));
        EXPECT_FALSE(mark->ActiveSelf());
    }
}

TEST(ReachMarker, HidesInTheTutorialWhoseLessonsSetThePunch) {
    World world;
    PlayerLevel l(world, Options(0.99));
    ReachMarker* marker = nullptr;
    Object* mark = nullptr;
    AddMarker(world, marker, mark);
    l.player->tutorial = true;
    l.StartPlaying();
    HoldOver(l, 20.0f);
    l.Tick();
    EXPECT_TRUE(l.player->stretch);
    EXPECT_FALSE(mark->ActiveSelf());
    EXPECT_LT(marker->LandingPercent(), 0.0);
}
