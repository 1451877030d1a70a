// Engine core: hook dispatch, event raising and routine resumption.
#include <benchmark/benchmark.h>

#include "platform/core/Event.h"
#include "platform/core/World.h"

using namespace Platform;

namespace {

struct Ticker : Component {
    int count = 0;
    void FrameStep() override { ++count; }
    void LateFrameStep() override { ++count; }
};

// One frame of FrameStep + LateFrameStep over N components spread over N/10 objects; reported
// per component per hook.
void BM_HookDispatch(benchmark::State& state) {
    World world;
    const int n = static_cast<int>(state.range(0));
    for (int i = 0; i < n / 10; ++i) {
        Object& o = world.CreateObject("o");
        for (int k = 0; k < 10; ++k) o.AddComponent<Ticker>();
    }
    world.Tick(0.016f);
    for (auto _ : state) world.Tick(0.016f);
    state.SetItemsProcessed(state.iterations() * n * 2);
}
BENCHMARK(BM_HookDispatch)->Arg(10000);

struct Sink {
    int total = 0;
    void Add(int v) { total += v; }
};

void BM_EventRaise(benchmark::State& state) {
    Event<void(int)> e;
    std::vector<Sink> sinks(static_cast<size_t>(state.range(0)));
    for (auto& s : sinks) e.Subscribe(Delegate<void(int)>::Bind<&Sink::Add>(s));
    for (auto _ : state) e.Raise(1);
    benchmark::DoNotOptimize(sinks.front().total);
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_EventRaise)->Arg(1)->Arg(3)->Arg(100);

struct Host : Component {};

Routine Forever(int* counter) {
    for (;;) {
        ++*counter;
        co_await NextFrame{};
    }
}

// Resuming 1,000 routines that each wait one frame; the frame has nothing else to do.
void BM_RoutineResume(benchmark::State& state) {
    World world;
    Host& host = world.CreateObject("h").AddComponent<Host>();
    int counter = 0;
    const int n = static_cast<int>(state.range(0));
    for (int i = 0; i < n; ++i) host.StartRoutine(Forever(&counter));
    for (auto _ : state) world.Tick(0.016f);
    benchmark::DoNotOptimize(counter);
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_RoutineResume)->Arg(1000);

}  // namespace

BENCHMARK_MAIN();
