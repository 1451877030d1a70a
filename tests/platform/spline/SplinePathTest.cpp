/*
 * Tests how SplinePath turns a percent into a position and a frame, and a world position back into
 * a percent. The helpers build a path inside a test's own world, from literal points or from a
 * JSON fixture, and the tests compare its answers with dense sampling, hand-worked numbers or each
 * other. Paths with too few or coincident points are covered too, where the results must stay
 * defined.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <glm/geometric.hpp>
#include <limits>
#include <stdexcept>

#include "platform/core/Log.h"
#include "platform/core/Random.h"
#include "platform/core/World.h"
#include "platform/io/Json.h"
#include "platform/spline/SplinePath.h"
#include "tests/support/TestSupport.h"

using namespace Platform;

namespace {

// Gives the points a +Y normal and the same last value of 1, so that just the positions differ
// between tests.
std::vector<SplinePoint> Points(std::initializer_list<glm::vec3> positions) {
    std::vector<SplinePoint> out;
    for (auto& p : positions) out.push_back({p, {0, 1, 0}, 1.0f});
    return out;
}

// The world owns the path, so the reference is good for as long as that world lives.
SplinePath& MakePath(World& world, std::vector<SplinePoint> points) {
    auto& path = world.CreateObject("Path").AddComponent<SplinePath>();
    path.SetPoints(std::move(points));
    return path;
}

// Uses EXPECT because a fatal ASSERT returns void and cannot stand in a function that returns a
// value. A failed read therefore still hands back a path.
SplinePath& LoadHairpin(World& world) {
    auto& path = world.CreateObject("Hairpin").AddComponent<SplinePath>();
    auto report =
        Json::ReadText(TestSupport::ReadFile(TestSupport::FixturePath("spline/hairpin.json")), path);
    EXPECT_TRUE(report.errors.empty());
    return path;
}

}  // namespace

// Equal percent steps must be equal world distances, on bends with unevenly spaced points too.
TEST(SplinePath, PercentIsProportionalToArcLengthOnCurvedPaths) {
    World world;
    auto& s =
        MakePath(world, Points({{0, 0, 0}, {4, 0, 3}, {5, 1, 9}, {0, 0, 10}, {-6, 0, 11}, {-6.5f, 2, 25}}));
    auto& hairpin = LoadHairpin(world);
    for (SplinePath* path : {&s, &hairpin}) {
        // Arc length measured along a dense polyline of the curve, against percent × length.
        const int steps = 20000;
        const double length = path->Length();
        // Fatal, because the steps below divide by this length and the tolerances scale with it; a
        // collapsed path would make them meaningless.
        ASSERT_GT(length, 10.0);
        double walked = 0.0, worst = 0.0, worstStep = 0.0;
        glm::vec3 prev = path->EvaluatePosition(0.0);
        for (int i = 1; i <= steps; ++i) {
            glm::vec3 p = path->EvaluatePosition(double(i) / steps);
            double step = glm::length(p - prev);
            walked += step;
            prev = p;
            // Drift so far: after step i the walk should have covered i/steps of the length, so
            // half of it at i = 10000.
            worst = std::max(worst, std::abs(walked - length * i / steps));
            // The ratio of this step to an even one, less 1. A step 2% too long gives 0.02 and
            // breaks the 0.01 limit, even where a shorter step later hides it in the running
            // total.
            worstStep = std::max(worstStep, std::abs(step * steps / length - 1.0));
        }
        EXPECT_LT(worst, 0.001 * length);
        // Locally too: no stretch of the path runs noticeably faster than another.
        EXPECT_LT(worstStep, 0.01);
        // The length between two percents is signed: a quarter to three quarters is plus half the
        // path, and the reverse order is minus half.
        EXPECT_NEAR(path->Length(0.25, 0.75), 0.5 * length, 1e-9);
        EXPECT_NEAR(path->Length(0.75, 0.25), -0.5 * length, 1e-9);
    }
}

TEST(SplinePath, TwoPointsMakeAStraightLineWithAFrameAlongIt) {
    World world;
    auto& path = MakePath(world, Points({{1, 0, 0}, {1, 0, 10}}));
    EXPECT_NEAR(path.Length(), 10.0, 1e-4);
    SplineSample mid = path.Evaluate(0.5);
    EXPECT_NEAR(mid.position.z, 5.0f, 1e-4f);
    EXPECT_NEAR(mid.position.x, 1.0f, 1e-5f);
    EXPECT_NEAR(mid.forward.z, 1.0f, 1e-5f);
    EXPECT_NEAR(mid.up.y, 1.0f, 1e-5f);
    EXPECT_NEAR(mid.right.x, 1.0f, 1e-5f);  // left-handed: +X right of +Z with +Y up
    glm::vec3 f = mid.rotation * glm::vec3(0, 0, 1);
    EXPECT_NEAR(glm::length(f - mid.forward), 0.0f, 1e-5f);
    // 2.5 units of a 10 unit path is 0.25, so 0.5 becomes 0.75. The two calls after it overshoot
    // and must stop exactly on the ends.
    EXPECT_NEAR(path.Travel(0.5, 2.5), 0.75, 1e-5);
    EXPECT_EQ(path.Travel(0.9, 50.0), 1.0);
    EXPECT_EQ(path.Travel(0.1, -50.0), 0.0);
}

// The rotation maps +Z onto the tangent and +Y onto the path's up, whichever way the path runs.
TEST(SplinePath, RotationMatchesTheFrameInEveryDirection) {
    World world;
    // A straight path from the origin to "to", with the same normal at both points.
    struct Case {
        glm::vec3 to, normal;
    };
    // Covers the awkward directions: straight back along -Z, where a shortest turn from +Z has no
    // single axis, normals pointing down, and a vertical path, which needs a normal other than +Y
    // because that would lie along its tangent.
    const Case cases[] = {{{0, 0, 5}, {0, 1, 0}},   {{0, 0, -5}, {0, 1, 0}},   {{0, 0, 5}, {0, -1, 0}},
                          {{0, 0, -5}, {0, -1, 0}}, {{5, 0, 0}, {0, 1, 0}},    {{-3, 4, 2}, {0, 1, 0}},
                          {{0, 5, 0}, {0, 0, 1}},   {{1, -5, 0.5f}, {1, 0, 0}}};
    for (const Case& c : cases) {
        auto& path = world.CreateObject("Path").AddComponent<SplinePath>();
        path.SetPoints({{{0, 0, 0}, c.normal}, {c.to, c.normal}});
        SplineSample s = path.Evaluate(0.3);
        SCOPED_TRACE(testing::Message() << c.to.x << " " << c.to.y << " " << c.to.z);
        EXPECT_NEAR(glm::length(s.rotation), 1.0f, 1e-5f);
        EXPECT_NEAR(glm::length(s.rotation * glm::vec3(0, 0, 1) - glm::normalize(c.to)), 0.0f, 1e-4f);
        EXPECT_NEAR(glm::length(s.rotation * glm::vec3(0, 1, 0) - s.up), 0.0f, 1e-4f);
        EXPECT_NEAR(glm::length(s.rotation * glm::vec3(1, 0, 0) - s.right), 0.0f, 1e-4f);
        // Some normals are not perpendicular to their path, as with (-3, 4, 2) and +Y, so up
        // cannot equal the normal; it must only lie on the same side.
        EXPECT_GT(glm::dot(s.up, c.normal), 0.0f);
    }
}

TEST(SplinePath, PercentsOutsideTheRangeAreClamped) {
    World world;
    auto& path = MakePath(world, Points({{0, 0, 0}, {0, 0, 5}, {3, 0, 8}}));
    EXPECT_EQ(path.EvaluatePosition(-0.5), path.EvaluatePosition(0.0));
    EXPECT_EQ(path.EvaluatePosition(7.0), path.EvaluatePosition(1.0));
    // NaN compares false with both limits, so an ordinary range check can let it through; it has
    // to come out as the start.
    EXPECT_EQ(path.EvaluatePosition(std::numeric_limits<double>::quiet_NaN()), path.EvaluatePosition(0.0));
    EXPECT_NEAR(glm::length(path.EvaluatePosition(1.0) - glm::vec3(3, 0, 8)), 0.0f, 1e-4f);
}

// The two legs of the hairpin are 2 units apart: a search that only looks near its last answer
// or takes the first local minimum lands on the wrong leg.
TEST(SplinePath, ProjectionFindsTheNearestPointOnAPathThatDoublesBack) {
    World world;
    auto& path = LoadHairpin(world);
    // Dense brute force as the reference.
    const int dense = 20000;
    // One more than the step count, so that both ends are in the reference.
    std::vector<glm::vec3> reference(dense + 1);
    for (int i = 0; i <= dense; ++i) reference[i] = path.EvaluatePosition(double(i) / dense);

    // A fixed seed keeps the queries the same from run to run, so a failure can be repeated.
    Random random(7);
    for (int n = 0; n < 120; ++n) {
        glm::vec3 q(random.Range(-3.0f, 5.0f), random.Range(-1.0f, 1.0f), random.Range(-3.0f, 24.0f));
        float bestRef = std::numeric_limits<float>::max();
        for (auto& r : reference) bestRef = std::min(bestRef, glm::length(r - q));
        double p = path.Project(q);
        float got = glm::length(path.EvaluatePosition(p) - q);
        // One-sided on purpose: the reference holds samples only, so a good projection may land
        // closer than the best of them.
        EXPECT_LE(got, bestRef + 1e-3f) << "query " << q.x << ", " << q.y << ", " << q.z;
    }
    // Points on either leg, even nudged towards the other leg, come back to their own percent.
    for (double p : {0.05, 0.2, 0.4, 0.47, 0.5, 0.53, 0.6, 0.8, 0.95}) {
        SplineSample s = path.Evaluate(p);
        // The sign turns the sideways nudge towards x = 1, midway between the legs. At 0.8 out of
        // a gap of 2, the point's own leg is still nearer than the other, which is 1.2 away.
        float side = glm::dot(s.right, glm::vec3(1.0f - s.position.x, 0, 0)) > 0.0f ? 0.8f : -0.8f;
        glm::vec3 towardsOther = s.right * side;
        // On the turn itself a sideways nudge could bring other parts of the bend equally close,
        // so those points are raised along up instead.
        glm::vec3 q = s.position + (p > 0.45 && p < 0.55 ? s.up * 0.5f : towardsOther);
        EXPECT_NEAR(path.Project(q), p, 2e-4) << p;
    }
    // Beyond the ends.
    EXPECT_EQ(path.Project({0, 0, -5}), 0.0);
    EXPECT_EQ(path.Project({2, 0, -5}), 1.0);
}

TEST(SplinePath, FollowsItsObjectsTransform) {
    World world;
    auto& path = MakePath(world, Points({{0, 0, 0}, {0, 0, 10}}));
    glm::vec3 before = path.EvaluatePosition(0.5);
    path.GetTransform().SetPosition({3, 0, 0});
    EXPECT_NEAR(glm::length(path.EvaluatePosition(0.5) - (before + glm::vec3(3, 0, 0))), 0.0f, 1e-5f);
    // The query is in world space: x = 3 is on the moved path, and z = 2.5 of 10 is a quarter of
    // the way.
    EXPECT_NEAR(path.Project({3, 0, 2.5f}), 0.25, 1e-5);
}

TEST(SplinePath, FewerThanTwoPointsIsAWarningAndSafeResults) {
    World world;
    // Capturing starts before either path exists, so a warning counts whether it is written when
    // the points are set or at first use.
    LogCapture log;
    auto& empty = MakePath(world, {});
    auto& single = MakePath(world, Points({{2, 3, 4}}));
    for (SplinePath* path : {&empty, &single}) {
        EXPECT_FALSE(path->IsValid());
        EXPECT_EQ(path->Length(), 0.0);
        EXPECT_EQ(path->Project({5, 5, 5}), 0.0);
        // With no length to travel along, the percent comes back unchanged.
        EXPECT_EQ(path->Travel(0.3, 10.0), 0.3);
    }
    EXPECT_EQ(empty.Evaluate(0.5).position, glm::vec3(0.0f));
    EXPECT_EQ(single.Evaluate(0.5).position, glm::vec3(2, 3, 4));
    // Exactly one, although several queries ran on the path: the warning must not repeat with
    // every call.
    EXPECT_EQ(log.Count("Spline path needs at least two points; it has 0"), 1u);
    EXPECT_EQ(log.Count("Spline path needs at least two points; it has 1"), 1u);
    try {
        single.SetPoint(3, {});
        // Reached only if SetPoint did not throw.
        FAIL() << "expected out_of_range";
    } catch (const std::out_of_range& e) {
        EXPECT_STREQ(e.what(), "Spline path has no point 3 (it has 1)");
    }
    // Coincident points: no division by zero, a zero-length path.
    auto& same = MakePath(world, Points({{1, 1, 1}, {1, 1, 1}}));
    EXPECT_EQ(same.Length(), 0.0);
    EXPECT_EQ(same.Evaluate(0.7).position, glm::vec3(1, 1, 1));
    EXPECT_EQ(same.Project({9, 9, 9}), 0.0);
}
