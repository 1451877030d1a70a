// Scene loading: a generated level of 2,000 objects (components with fields, references, prefab
// instances) loaded in the background while frames go on, then activated on the main thread.
//
//   BM_FramesWhileLoading  the longest main-thread frame while the worker prepares the level
//   BM_Activation          the frame in which the prepared level replaces the open one
//   BM_InstantiateOnly     instantiating it into an empty world, without destroying an old level
//   BM_ReadLevel           the worker's share: read, check, make components (for reference)
#include <benchmark/benchmark.h>

#include <time.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <thread>
#include <vector>

#include "platform/core/Log.h"
#include "platform/io/Resources.h"
#include "platform/scene/ComponentRegistry.h"
#include "platform/scene/SceneManager.h"

namespace {

using namespace Platform;
using Clock = std::chrono::steady_clock;

struct BenchMover : Component {
    float speed = 1.0f;
    glm::vec3 offset{0.0f};
    std::string label;
    Ref<Transform> target;
    template <class V>
    void Reflect(V& v) {
        v("speed", speed);
        v("offset", offset);
        v("label", label);
        v("target", target);
    }
};
struct BenchHealth : Component {
    int hp = 3;
    bool armoured = false;
    template <class V>
    void Reflect(V& v) {
        v("hp", hp);
        v("armoured", armoured);
    }
};

// Built by appending: GCC 12 warns falsely (-Wrestrict) about chains of string operator+.
std::string Text(std::initializer_list<std::string> parts) {
    std::string out;
    for (const auto& p : parts) out += p;
    return out;
}

// content/ with scenes.json, scenes/Big.json (objectCount objects) and one prefab.
struct GeneratedContent {
    std::filesystem::path root;
    explicit GeneratedContent(int objectCount) {
        root = std::filesystem::temp_directory_path() / "punchrun-bench-scene";
        std::filesystem::remove_all(root);
        std::filesystem::create_directories(root / "scenes");
        std::filesystem::create_directories(root / "prefabs");
        using nlohmann::json;
        Write("prefabs/enemy.json",
              json{{"name", "Enemy"},
                   {"components", {{{"type", "BenchHealth"}, {"fields", {{"hp", 2}}}}}},
                   {"children",
                    {{{"name", "Arm"},
                      {"components", {{{"type", "BenchMover"}, {"fields", {{"speed", 3}}}}}}}}}});
        json objects = json::array();
        int made = 0;
        for (int section = 0; made < objectCount; ++section) {
            json children = json::array();
            // Each section: a root, 20 plain objects, 4 enemy instances (2 objects each).
            for (int i = 0; i < 20 && made < objectCount; ++i, ++made)
                children.push_back(
                    {{"name", Text({"Piece ", std::to_string(i)})},
                     {"id", Text({"p", std::to_string(section), "_", std::to_string(i)})},
                     {"transform", {{"position", {i, 0, section * 10}}, {"rotation", {0, i * 9, 0}}}},
                     {"components",
                      {{{"type", "BenchMover"},
                        {"fields",
                         {{"speed", i},
                          {"offset", {0, 1, 0}},
                          {"label", "piece"},
                          {"target", Text({"#s", std::to_string(section)})}}}},
                       {{"type", "BenchHealth"}, {"fields", {{"hp", i}}}}}}});
            for (int e = 0; e < 4 && made < objectCount; ++e, made += 2)
                children.push_back({{"prefab", "prefabs/enemy.json"},
                                    {"name", Text({"Enemy (", std::to_string(e), ")"})},
                                    {"transform", {{"position", {e, 0, section * 10 + 5}}}},
                                    {"overrides", {{"BenchHealth", {{"hp", e + 1}}}}}});
            objects.push_back({{"name", Text({"Section ", std::to_string(section)})},
                               {"id", Text({"s", std::to_string(section)})},
                               {"children", children}});
            ++made;
        }
        Write("scenes/Big.json", json{{"objects", objects}});
        Write("scenes.json", json{{"scenes", {{{"name", "Big"}, {"file", "scenes/Big.json"}}}}});
        Resources::SetContentRoot(root.string());
        SceneManager::Reload();
    }
    ~GeneratedContent() { std::filesystem::remove_all(root); }
    void Write(const std::string& path, const nlohmann::json& j) { std::ofstream(root / path) << j.dump(); }
};

GeneratedContent& Content() {
    static bool registered = [] {
        ComponentRegistry::Register<BenchMover>("BenchMover");
        ComponentRegistry::Register<BenchHealth>("BenchHealth");
        Log::SetConsoleMinimumLevel(LogLevel::Error);
        return true;
    }();
    (void)registered;
    static GeneratedContent content(2000);
    return content;
}

double Ms(Clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

// CPU time of the calling thread: on a shared machine a frame's wall time also counts the
// moments the scheduler gave the core to someone else; this counts only the frame's own work.
double ThreadCpuMs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

void BM_FramesWhileLoading(benchmark::State& state) {
    Content();
    World world;
    std::vector<double> times;
    double worstCpu = 0.0;
    for (auto _ : state) {
        auto op = SceneManager::LoadSceneAsync(world, "Big");
        op->SetAllowSceneActivation(false);
        while (!op->IsReady() && !op->Failed()) {
            auto start = Clock::now();
            double cpu = ThreadCpuMs();
            world.Tick(1.0f / 60.0f);
            worstCpu = std::max(worstCpu, ThreadCpuMs() - cpu);
            times.push_back(Ms(Clock::now() - start));
            // A real frame lasts about 16 ms; leave the worker that time instead of spinning.
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        if (op->Failed()) state.SkipWithError(op->Error().c_str());
        // Untimed: the ready notice arrives and the unused blueprint goes with this load.
        world.Tick(1.0f / 60.0f);
        op.reset();
    }
    std::sort(times.begin(), times.end());
    if (times.empty()) return;
    double total = 0.0;
    for (double t : times) total += t;
    state.counters["frames"] = static_cast<double>(times.size());
    state.counters["mean_frame_ms"] = total / static_cast<double>(times.size());
    state.counters["p99_frame_ms"] = times[times.size() * 99 / 100];
    state.counters["worst_frame_ms"] = times.back();
    state.counters["worst_frame_cpu_ms"] = worstCpu;
}
BENCHMARK(BM_FramesWhileLoading)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

void BM_Activation(benchmark::State& state) {
    Content();
    World world;
    ComponentRegistry::InstallCloner(world);
    double worst = 0.0, worstCpu = 0.0;
    size_t objects = 0;
    for (auto _ : state) {
        auto op = SceneManager::LoadSceneAsync(world, "Big");
        op->SetAllowSceneActivation(false);
        SceneManager::WaitForWorker();
        world.Tick(1.0f / 60.0f);  // the worker's ready notice arrives
        op->SetAllowSceneActivation(true);
        auto start = Clock::now();
        double cpu = ThreadCpuMs();
        world.Tick(1.0f / 60.0f);  // the frame that replaces the open level with this one
        worstCpu = std::max(worstCpu, ThreadCpuMs() - cpu);
        double ms = Ms(Clock::now() - start);
        state.SetIterationTime(ms / 1000.0);
        worst = std::max(worst, ms);
        objects = world.Objects().size();
    }
    state.counters["worst_activation_ms"] = worst;
    state.counters["worst_activation_cpu_ms"] = worstCpu;
    state.counters["objects"] = static_cast<double>(objects);
}
BENCHMARK(BM_Activation)->Unit(benchmark::kMillisecond)->Iterations(10)->UseManualTime();

// The activation's own share: instantiating the prepared level into an empty world (no old
// level to destroy first).
void BM_InstantiateOnly(benchmark::State& state) {
    Content();
    for (auto _ : state) {
        state.PauseTiming();
        auto result = ReadScene("scenes/Big.json");
        auto world = std::make_unique<World>();
        state.ResumeTiming();
        world->BeginCreationBatch();
        result.blueprint->Instantiate(*world);
        world->EndCreationBatch();
        state.PauseTiming();
        world.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_InstantiateOnly)->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_ReadLevel(benchmark::State& state) {
    Content();
    for (auto _ : state) {
        auto result = ReadScene("scenes/Big.json");
        benchmark::DoNotOptimize(result.blueprint);
    }
}
BENCHMARK(BM_ReadLevel)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
