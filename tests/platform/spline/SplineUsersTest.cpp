/*
 * Ticks a world and checks the three components that use a SplinePath: the follower that moves
 * along it by speed, the projector that reports the percent nearest to a target, and the
 * positioner that holds an object at a percent. The tests point a component at a path, change
 * something, and compare the component's percent and transform with what the path itself answers.
 * The later ones cover stale answers and the order of destruction, which takes effect at the end
 * of a tick.
 */
#include <gtest/gtest.h>

#include <glm/geometric.hpp>
#include <functional>
#include <limits>
#include <utility>
#include <vector>

#include "platform/core/World.h"
#include "platform/spline/SplineFollower.h"
#include "platform/spline/SplinePath.h"
#include "platform/spline/SplinePositioner.h"
#include "platform/spline/SplineProjector.h"
#include "platform/spline/SplineSystems.h"

using namespace Platform;

namespace {

// A bending track whose ends are 30 units apart along z, so it is longer than 30 units. The points
// give only a position and leave their other members at the defaults.
SplinePath& CurvedTrack(World& world) {
    auto& path = world.CreateObject("Track").AddComponent<SplinePath>();
    path.SetPoints({{{0, 0, 0}}, {{3, 0, 10}}, {{-2, 0, 20}}, {{0, 1, 30}}});
    return path;
}

}  // namespace

TEST(SplineFollower, CoversItsSpeedPerSimulatedSecondAndStopsAtTheEnd) {
    World world;
    auto& path = CurvedTrack(world);
    auto& follower = world.CreateObject("Runner").AddComponent<SplineFollower>();
    follower.path = &path;
    follower.followSpeed = 10.0f;
    follower.SetPercent(0.0);
    // Ten ticks of 0.1 s at speed 10 make 10 units, measured below as arc length and not as a
    // share of percent.
    for (int i = 0; i < 10; ++i) world.Tick(0.1f);
    EXPECT_NEAR(path.Length(0.0, follower.Percent()), 10.0, 1e-3);
    // Carried along, facing the tangent.
    SplineSample s = path.Evaluate(follower.Percent());
    EXPECT_NEAR(glm::length(follower.GetTransform().Position() - s.position), 0.0f, 1e-4f);
    EXPECT_GT(glm::dot(follower.GetTransform().Forward(), s.forward), 0.9999f);

    // Another 60 units of travel, more than the track has left, so the percent has to stop at
    // exactly 1.
    for (int i = 0; i < 60; ++i) world.Tick(0.1f);
    EXPECT_EQ(follower.Percent(), 1.0);
    EXPECT_TRUE(follower.AtEnd());
    EXPECT_NEAR(glm::length(follower.GetTransform().Position() - path.EvaluatePosition(1.0)), 0.0f, 1e-4f);

    // Backwards, in scaled time: the time scale halves the distance.
    follower.followSpeed = -10.0f;
    world.SetTimeScale(0.5f);
    // One second of ticks at half time scale and speed -10 is 5 units back from the end.
    for (int i = 0; i < 10; ++i) world.Tick(0.1f);
    EXPECT_NEAR(path.Length(follower.Percent(), 1.0), 5.0, 1e-3);
}

TEST(SplineFollower, SetPercentPlacesAtOnceAndAStoppedFollowerStays) {
    World world;
    auto& path = CurvedTrack(world);
    auto& follower = world.CreateObject("Runner").AddComponent<SplineFollower>();
    follower.path = &path;
    follower.follow = false;
    follower.SetPercent(0.4);
    // No tick has run yet, so SetPercent itself must have moved the object.
    EXPECT_EQ(follower.GetTransform().Position(), path.EvaluatePosition(0.4));
    for (int i = 0; i < 5; ++i) world.Tick(0.1f);
    EXPECT_EQ(follower.Percent(), 0.4);
    // Past an end: the value is kept for the caller, the object stands at the end.
    follower.SetPercent(-0.01);
    EXPECT_EQ(follower.Percent(), -0.01);
    EXPECT_EQ(follower.GetTransform().Position(), path.EvaluatePosition(0.0));
    follower.SetPercent(std::numeric_limits<double>::quiet_NaN());
    EXPECT_EQ(follower.Percent(), 0.0);
    follower.SetPercent(1.7);
    follower.follow = true;
    follower.followSpeed = -1.0f;
    world.Tick(0.1f);  // moves on from the end, not from 1.7
    // One tick at speed -1 goes back 0.1 units, about 0.3% of a track over 30 units long. Moving
    // on from the stored 1.7 would leave the percent above 1.
    EXPECT_LT(follower.Percent(), 1.0);
    EXPECT_GT(follower.Percent(), 0.99);
}

TEST(SplineProjector, ReportsThePercentNearestToItsTargetEachFrame) {
    World world;
    auto& path = CurvedTrack(world);
    auto& target = world.CreateObject("Character");
    auto& projector = world.CreateObject("Side").AddComponent<SplineProjector>();
    projector.path = &path;
    projector.target = &target.GetTransform();
    projector.applyPosition = true;
    for (double p : {0.1, 0.55, 0.9}) {
        SplineSample s = path.Evaluate(p);
        glm::vec3 onPath = s.position;
        // Right is perpendicular to the tangent, so a small step along it leaves p as the nearest
        // percent.
        target.GetTransform().SetPosition(onPath + s.right * 0.3f);
        world.Tick(0.02f);
        EXPECT_NEAR(projector.Percent(), p, 1e-4);
        EXPECT_NEAR(glm::length(projector.GetTransform().Position() - onPath), 0.0f, 1e-3f);
    }
}

TEST(SplinePositioner, HoldsItsObjectAtItsPercent) {
    World world;
    auto& path = CurvedTrack(world);
    auto& finish = world.CreateObject("Finish").AddComponent<SplinePositioner>();
    finish.path = &path;
    finish.SetPercent(0.8);
    EXPECT_EQ(finish.Percent(), 0.8);
    EXPECT_EQ(finish.GetTransform().Position(), path.EvaluatePosition(0.8));
    // Only the path moves; the positioner is not touched, and the tick alone has to carry its
    // object along.
    path.GetTransform().SetPosition({0, 0, 5});
    world.Tick(0.02f);
    EXPECT_NEAR(glm::length(finish.GetTransform().Position() - path.EvaluatePosition(0.8)), 0.0f, 1e-5f);
}

// A projector and a positioner keep what the path told them last while nothing changed; every
// change that moves the answer must reach them the same frame: the target moving, the path's
// points or transform, the percent, and another path (or a new one where a destroyed one was).
TEST(SplineUsers, EveryChangeThatMovesTheAnswerReachesProjectorsAndPositionersAtOnce) {
    World world;
    // A pointer, because later changes put another path in its place. The lambdas capture it by
    // reference and so act on the path current at that moment.
    SplinePath* path = &CurvedTrack(world);
    auto& target = world.CreateObject("Character");
    auto& projector = world.CreateObject("Side").AddComponent<SplineProjector>();
    projector.target = &target.GetTransform();
    projector.applyPosition = true;
    auto& mark = world.CreateObject("Finish").AddComponent<SplinePositioner>();
    projector.path = path;
    mark.path = path;
    mark.SetPercent(0.8);
    target.GetTransform().SetPosition({4, 0, 12});
    // The changes build on each other: each runs on the state the one before left, so their order
    // matters. The steps that do nothing check that a kept answer is still right.
    const std::vector<std::pair<const char*, std::function<void()>>> changes = {
        {"nothing", [] {}},
        {"the target moved", [&] { target.GetTransform().SetPosition({-3, 0, 21}); }},
        {"nothing again", [] {}},
        {"a point moved", [&] { path->SetPoint(2, {{-6, 0, 20}}); }},
        {"the path moved", [&] { path->GetTransform().SetPosition({1, 0, 2}); }},
        {"the percent changed", [&] { mark.SetPercent(0.3); }},
        {"another path",
         [&] {
             path = &world.CreateObject("Other").AddComponent<SplinePath>();
             path->SetPoints({{{5, 0, 0}}, {{5, 0, 30}}});
             projector.path = path;
             mark.path = path;
         }},
        {"a new path after the last was destroyed", [&] {
             // The tick has to come between destroying and creating. Once the old path is gone,
             // the new one may be given the same address, and an answer remembered by address
             // alone would look current.
             world.Destroy(path->GetObject());
             world.Tick(0.02f);  // gone at the end of this frame
             path = &world.CreateObject("New").AddComponent<SplinePath>();
             path->SetPoints({{{-5, 0, 0}}, {{-5, 2, 30}}});
             projector.path = path;
             mark.path = path;
         }}};
    for (const auto& [what, change] : changes) {
        SCOPED_TRACE(what);
        change();
        world.Tick(0.02f);
        const double nearest = path->Project(target.GetTransform().Position());
        // Exact equality holds because the expected value is the path's own Project for the same
        // position, asked afresh after the tick. A leftover answer would differ.
        EXPECT_EQ(projector.Percent(), nearest);
        EXPECT_EQ(projector.GetTransform().Position(), path->Evaluate(nearest).position);
        EXPECT_EQ(mark.GetTransform().Position(), path->Evaluate(mark.Percent()).position);
    }
}

// Users of a destroyed path, users without a path, and destroyed users: nothing breaks.
TEST(SplineUsers, MissingOrDestroyedPathsAndUsersAreSkipped) {
    World world;
    auto& path = CurvedTrack(world);
    auto& runner = world.CreateObject("Runner");
    auto& follower = runner.AddComponent<SplineFollower>();
    follower.path = &path;
    follower.followSpeed = 5.0f;
    // Has neither a path nor a target, so its percent stays at the starting 0.
    auto& lone = world.CreateObject("Lone").AddComponent<SplineProjector>();
    world.CreateObject("Mark").AddComponent<SplinePositioner>();
    world.Tick(0.1f);
    EXPECT_GT(follower.Percent(), 0.0);
    EXPECT_EQ(lone.Percent(), 0.0);
    world.Destroy(path.GetObject());
    world.Tick(0.1f);  // the path goes at the end of this frame
    // Read after the tick in which the path was still there, so that last move is included; from
    // here on the percent must not change.
    double before = follower.Percent();
    world.Tick(0.1f);
    EXPECT_EQ(follower.Percent(), before);
    world.Destroy(runner);
    world.Tick(0.1f);
    // The destroyed follower must also have left the system's list, or later ticks would still
    // reach it.
    EXPECT_EQ(world.GetSystem<SplineFollowerSystem>()->Count(), 0u);
}
