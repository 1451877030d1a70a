// Engine core: hook dispatch, event raising, routine resumption and component lookups by type.
#include <benchmark/benchmark.h>

#include <chrono>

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

// Looking components up by type on a UI-like object (a transform and four kinds, a base and its
// derived type among them), for the types it has and those it lacks, as the layout and the hooks
// do every frame: `GetComponent` (remembered casts) against the plain dynamic_cast loop it
// replaced, timed in the same run. Counters: ns per lookup for each, and their ratio.
struct Graphicish : Component {};
struct Imageish final : Graphicish {};
struct Textish final : Graphicish {};
struct Buttonish final : Component {};
struct Sliderish final : Component {};

template <class T>
T* PlainLookup(const Object& o) {
    for (auto& c : o.Components())
        if (auto* t = dynamic_cast<T*>(c.get())) return t;
    return nullptr;
}

void BM_GetComponent(benchmark::State& state) {
    World world;
    Object& o = world.CreateObject("Label");
    o.AddComponent<Imageish>();
    o.AddComponent<Textish>();
    o.AddComponent<Buttonish>();
    o.AddComponent<Graphicish>();
    constexpr int kRounds = 1000;
    double cachedNs = 0.0, plainNs = 0.0;
    int64_t lookups = 0;
    for (auto _ : state) {
        using Clock = std::chrono::steady_clock;
        const auto t0 = Clock::now();
        for (int i = 0; i < kRounds; ++i) {
            benchmark::DoNotOptimize(o.GetComponent<Graphicish>());
            benchmark::DoNotOptimize(o.GetComponent<Textish>());
            benchmark::DoNotOptimize(o.GetComponent<Sliderish>());
        }
        const auto t1 = Clock::now();
        for (int i = 0; i < kRounds; ++i) {
            benchmark::DoNotOptimize(PlainLookup<Graphicish>(o));
            benchmark::DoNotOptimize(PlainLookup<Textish>(o));
            benchmark::DoNotOptimize(PlainLookup<Sliderish>(o));
        }
        const auto t2 = Clock::now();
        cachedNs += std::chrono::duration<double, std::nano>(t1 - t0).count();
        plainNs += std::chrono::duration<double, std::nano>(t2 - t1).count();
        lookups += 3 * kRounds;
    }
    state.counters["lookup_ns"] = cachedNs / static_cast<double>(lookups);
    state.counters["dynamic_cast_ns"] = plainNs / static_cast<double>(lookups);
    state.counters["ratio"] = cachedNs / plainNs;
}
BENCHMARK(BM_GetComponent);

}  // namespace

BENCHMARK_MAIN();
