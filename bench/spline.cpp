// Paths and meshes along paths: the costs the arms and the track pay every frame.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "platform/core/Random.h"
#include "platform/core/World.h"
#include "platform/spline/PathMesh.h"
#include "platform/spline/SplinePath.h"

using namespace Platform;

namespace {

// A winding track of n points, about 2.5 units apart, like a level's.
std::vector<SplinePoint> Track(int n) {
    std::vector<SplinePoint> points;
    for (int i = 0; i < n; ++i) {
        float z = 2.5f * i;
        points.push_back(
            {{6.0f * std::sin(z * 0.05f) + 1.5f * std::sin(z * 0.31f), 0.3f * std::sin(z * 0.11f), z}});
    }
    return points;
}

// The rubber arm as the game drives it: one 64 × 16 tube, the keys it writes, a clip end that
// moves every frame (so every iteration really rebuilds).
void BM_ArmRebuild(benchmark::State& state) {
    World world;
    auto& o = world.CreateObject("Arm");
    auto& path = o.AddComponent<SplinePath>();
    path.SetPoints(Track(12));
    auto& mesh = o.AddComponent<PathMesh>();
    mesh.path = &path;
    PathMeshChannel tube;
    tube.rings = 64;
    tube.sides = 16;
    tube.caps = false;
    mesh.channels.push_back(tube);
    mesh.offsetKeys.push_back({{0.5, 1.0, 1.0, 1.0}, {0.0f, 1.72f}});
    mesh.colorKeys.push_back({{0.0, 1.0, 0.0, 1.0}, {1, 1, 1, 1}});
    mesh.colorKeys.push_back({{0.0, 1.0, 0.3, 1.0}, {1, 0.2f, 0.2f, 1}});
    for (int i = 0; i < 4; ++i) mesh.sizeKeys.push_back({{0.1 * i, 0.1 * i + 0.3, 0.2, 0.8}, 0.5f});
    mesh.SetClipRange(0.1, 0.6);
    mesh.Rebuild();
    int frame = 0;
    for (auto _ : state) {
        mesh.SetClipTo(0.6 + 0.0001 * (++frame & 1023));
        benchmark::DoNotOptimize(mesh.RebuildIfNeeded());
    }
    state.counters["vertices"] = double(mesh.Mesh().vertices.size());
}
BENCHMARK(BM_ArmRebuild);

void BM_ProjectOnTrack(benchmark::State& state) {
    World world;
    auto& path = world.CreateObject("Track").AddComponent<SplinePath>();
    path.SetPoints(Track(static_cast<int>(state.range(0))));
    Random random(3);
    std::vector<glm::vec3> queries(1024);
    for (auto& q : queries)
        q = path.EvaluatePosition(random.NextDouble()) +
            glm::vec3(random.Range(-2.0f, 2.0f), random.Range(0.0f, 2.0f), random.Range(-1.0f, 1.0f));
    size_t i = 0;
    for (auto _ : state) benchmark::DoNotOptimize(path.Project(queries[++i & 1023]));
}
BENCHMARK(BM_ProjectOnTrack)->Arg(200);

void BM_EvaluatePercent(benchmark::State& state) {
    World world;
    auto& path = world.CreateObject("Track").AddComponent<SplinePath>();
    path.SetPoints(Track(static_cast<int>(state.range(0))));
    Random random(5);
    std::vector<double> percents(1024);
    for (auto& p : percents) p = random.NextDouble();
    size_t i = 0;
    for (auto _ : state) benchmark::DoNotOptimize(path.Evaluate(percents[++i & 1023]));
}
BENCHMARK(BM_EvaluatePercent)->Arg(200);

// Position only: what hot loops that need no frame pay.
void BM_EvaluatePosition(benchmark::State& state) {
    World world;
    auto& path = world.CreateObject("Track").AddComponent<SplinePath>();
    path.SetPoints(Track(static_cast<int>(state.range(0))));
    Random random(5);
    std::vector<double> percents(1024);
    for (auto& p : percents) p = random.NextDouble();
    size_t i = 0;
    for (auto _ : state) benchmark::DoNotOptimize(path.EvaluatePosition(percents[++i & 1023]));
}
BENCHMARK(BM_EvaluatePosition)->Arg(200);

}  // namespace

BENCHMARK_MAIN();
