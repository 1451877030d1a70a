// The whole game's frame on the heaviest shipped level (Level12) during its final phase, beside
// the physics step of the same frame.
//
// The game runs in this process as `punchrun --no-render --autoplay --level 12 --fixed-dt` runs
// it: the shipped content, the built-in player, one physics step per frame. The level is played
// (not timed) up to the finish line; from there every frame of the final phase, until the win
// screen, is one iteration. When a final phase ends before the iterations do, the level is
// played again from the start.
//
// Markers just before and after the physics and render stages split each frame:
//   frame    World::Tick without the render stage (the null device's sorting and counting):
//            input, physics, every hook, the engine updates, the end of the frame
//   physics  the physics stage of that same frame (Bullet's step, the sync before it, the
//            write-back and contact reports after it)
// The figure is the median over the frames of frame ÷ physics: both halves of each ratio come
// from the same frame of the same world, so a noisy machine moves them together. `render_us` is
// what the render stage took besides, for the record.
//
// The first play's way to the final phase is not timed as iterations, but its frames are split the
// same way and reported as `level_*_us` (means over the level's frames from its first), with the
// physics world's size at the final phase (`actors`, `joints`): what a frame of the whole level
// costs, and so what bounds a simulated run's speed.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include "bench/FrameClock.h"
#include "game/Game.h"
#include "gameplay/LevelManager.h"
#include "platform/app/App.h"
#include "platform/core/Log.h"
#include "platform/core/Screen.h"
#include "platform/core/World.h"
#include "platform/input/InputSystem.h"
#include "platform/io/DataDirectory.h"
#include "platform/io/Resources.h"
#include "platform/physics/PhysicsSystem.h"
#include "platform/scene/SceneManager.h"
#include "template/Game.h"

namespace {

using namespace Platform;
using Punchrun::LevelManager;

constexpr double FixedDt = 0.0166667;
constexpr int HeaviestLevel = 13;  // the tutorial is level 1, Level01 level 2
constexpr const char* HeaviestScene = "Level12";
// Simulated seconds the way to the final phase may take before the run is called stuck (the
// level itself takes about 100).
constexpr double ApproachBound = 400.0;

using BenchSupport::FrameClock;

// One run of the game, started at the heaviest level, with the frame split into its parts.
class GameRun {
public:
    explicit GameRun(const std::string& dataDir) {
        Tarnwell::Template::Game::ResetForTests();
        DataDirectory::Set(dataDir);
        world.SetFixedDeltaTime(static_cast<float>(FixedDt));
        InputSystem& input = world.AddSystem<InputSystem>(Slots::Input);
        input.SetWindowSize(540, 960);
        clock.Install(world);
        options.noRender = true;
        options.autoplay = true;
        options.fixedDt = FixedDt;
        options.level = HeaviestLevel;
        app = std::make_unique<AppContext>(AppContext{world, input, options, nullptr});
        started = Punchrun::StartGame(*app);
    }
    ~GameRun() {
        Punchrun::StopGame();
        app.reset();
    }

    void Tick() {
        const int64_t steps = PhysicsSystem::Of(world).FixedStepCount();
        clock.Begin();
        world.Tick(static_cast<float>(FixedDt));
        clock.End();
        physicsSteps = PhysicsSystem::Of(world).FixedStepCount() - steps;
        Punchrun::GameDone(*app);
    }

    bool InFinalPhase() {
        LevelManager* level = LevelManager::Instance.TryGet();
        return level && world.ActiveScene().name == HeaviestScene &&
               level->levelState == LevelManager::LevelState::Hitting;
    }

    // Plays up to the first frame of the final phase; false if it does not come. The frames
    // since the heaviest level's scene opened are summed into `level`.
    struct Sums {
        double frame = 0.0, physics = 0.0, render = 0.0;
        int64_t frames = 0;
    };
    bool PlayToFinalPhase(Sums& level) {
        while (!InFinalPhase()) {
            if (world.Time().time > ApproachBound) return false;
            Tick();
            if (world.ActiveScene().name != HeaviestScene) continue;
            level.frame += clock.Frame();
            level.physics += clock.Physics();
            level.render += clock.Render();
            ++level.frames;
        }
        return true;
    }

    World world;
    FrameClock clock;
    AppOptions options;
    std::unique_ptr<AppContext> app;
    bool started = false;
    int64_t physicsSteps = 0;
};

double Median(std::vector<double> v) {
    if (v.empty()) return 0.0;
    std::nth_element(v.begin(), v.begin() + v.size() / 2, v.end());
    return v[v.size() / 2];
}

void BM_FinalPhaseFrame(benchmark::State& state) {
    const std::filesystem::path data =
        std::filesystem::temp_directory_path() / ("punchrun-bench-final-phase-" + std::to_string(getpid()));
    std::filesystem::create_directories(data);
    Resources::SetContentRoot(std::string(PUNCHRUN_SOURCE_DIR) + "/content");
    Resources::ClearCache();
    Screen::SetSize(540, 960);
    // A deterministic run: each scene load is ready in the frame that asks for it.
    SceneManager::SetLoadsFinishInTheirFrame(true);
    LogCapture quiet;

    std::unique_ptr<GameRun> run;
    std::vector<double> ratios, frames, physics;
    double render = 0.0;
    int plays = 0;
    GameRun::Sums level;
    size_t actors = 0, joints = 0;
    for (auto _ : state) {
        if (!run || !run->InFinalPhase()) {
            run.reset();
            run = std::make_unique<GameRun>(data.string());
            GameRun::Sums approach;
            if (!run->started || !run->PlayToFinalPhase(approach)) {
                state.SkipWithError("the built-in player did not reach Level12's final phase");
                break;
            }
            if (plays++ == 0) {
                level = approach;
                actors = PhysicsSystem::Of(run->world).ActorCount();
                joints = PhysicsSystem::Of(run->world).JointCount();
            }
        }
        run->Tick();
        state.SetIterationTime(run->clock.Frame());
        // A frame whose accumulator held no whole step has no physics to compare with.
        if (run->physicsSteps > 0) {
            ratios.push_back(run->clock.Frame() / run->clock.Physics());
            frames.push_back(run->clock.Frame());
            physics.push_back(run->clock.Physics() / static_cast<double>(run->physicsSteps));
        }
        render += run->clock.Render();
    }
    run.reset();
    Tarnwell::Template::Game::ResetForTests();
    DataDirectory::Reset();
    std::filesystem::remove_all(data);
    if (ratios.empty()) return;
    state.counters["frame_us"] = 1e6 * Median(frames);
    state.counters["physics_us"] = 1e6 * Median(physics);
    state.counters["render_us"] = 1e6 * render / static_cast<double>(state.iterations());
    state.counters["ratio"] = Median(ratios);
    state.counters["frames"] = static_cast<double>(ratios.size());
    state.counters["plays"] = plays;
    const double n = static_cast<double>(std::max<int64_t>(level.frames, 1));
    state.counters["level_frame_us"] = 1e6 * level.frame / n;
    state.counters["level_physics_us"] = 1e6 * level.physics / n;
    state.counters["level_render_us"] = 1e6 * level.render / n;
    state.counters["level_frames"] = static_cast<double>(level.frames);
    state.counters["actors"] = static_cast<double>(actors);
    state.counters["joints"] = static_cast<double>(joints);
}
// Fixed iterations: every one is a frame of the game, and the run must not decide for itself how
// many final phases to play.
BENCHMARK(BM_FinalPhaseFrame)->UseManualTime()->Iterations(600)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
