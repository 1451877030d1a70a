/*
 * Checks when the steps of a routine run, how its waits are tested and how it ends: by finishing,
 * by throwing, or along with the component that started it. StartRoutine runs the first step at
 * once, and later steps happen inside Tick. The routines report through pointers to the test's
 * locals, and RunningRoutines tells whether the world still holds any.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "platform/core/World.h"

using namespace Platform;

namespace {
struct Host : Component {};

Routine Steps(std::vector<std::string>* log) {
    log->push_back("start");
    co_await NextFrame{};
    log->push_back("second frame");
    co_await NextFrame{};
    log->push_back("third frame");
}

Routine Fails(std::vector<std::string>* log) {
    log->push_back("before");
    co_await NextFrame{};
    // Thrown in the second step, so the failure happens inside a Tick and not inside StartRoutine.
    throw std::runtime_error("boom");
}

struct Countdown {
    int* frames;
    // Counts down before comparing, so each test uses up one: starting at 3, it says wait at 2 and
    // at 1, and stops at 0.
    bool KeepWaiting() { return --*frames > 0; }
};
}  // namespace

TEST(Routine, FirstStepRunsInsideStartThenOneStepPerFrame) {
    World world;
    auto& host = world.CreateObject("H").AddComponent<Host>();
    std::vector<std::string> log;
    host.StartRoutine(Steps(&log));
    EXPECT_EQ(log, (std::vector<std::string>{"start"}));
    world.Tick(0.016f);
    EXPECT_EQ(log.back(), "second frame");
    world.Tick(0.016f);
    EXPECT_EQ(log.back(), "third frame");
    EXPECT_EQ(world.RunningRoutines(), 0u);
}

TEST(Routine, UntilAndWaitObjectsAreTestedOncePerFrame) {
    World world;
    auto& host = world.CreateObject("H").AddComponent<Host>();
    bool open = false;
    int tests = 0;
    int frames = 3;
    bool done = false;
    // The pointers are passed as arguments because a coroutine keeps its parameters in its own
    // frame. Captures would live in the lambda object, a temporary that is gone after this
    // statement.
    host.StartRoutine([](bool* open, int* tests, int* frames, bool* done) -> Routine {
        co_await Until{[=] {
            ++*tests;
            return *open;
        }};
        co_await Countdown{frames};
        *done = true;
    }(&open, &tests, &frames, &done));
    EXPECT_EQ(tests, 1);  // tested when awaited
    world.Tick(0.016f);
    world.Tick(0.016f);
    // One test when awaited and one in each of two ticks.
    EXPECT_EQ(tests, 3);
    open = true;
    world.Tick(0.016f);  // predicate true: resumes, countdown tested at once (3 -> 2)
    EXPECT_FALSE(done);
    world.Tick(0.016f);  // 2 -> 1
    EXPECT_FALSE(done);
    world.Tick(0.016f);  // 1 -> 0: over
    EXPECT_TRUE(done);
}

TEST(Routine, FailureEndsTheRoutineAndIsLogged) {
    World world;
    LogCapture log;
    auto& host = world.CreateObject("Host").AddComponent<Host>();
    std::vector<std::string> steps;
    host.StartRoutine(Fails(&steps));
    world.Tick(0.016f);
    // A further tick shows that the failed routine is not resumed and its failure not logged
    // again.
    world.Tick(0.016f);
    EXPECT_EQ(world.RunningRoutines(), 0u);
    ASSERT_EQ(log.Errors().size(), 1u);
    EXPECT_EQ(log.Errors()[0], "Routine in Host on 'Host' failed: boom");
}

TEST(Routine, DiesWithItsComponentAndAwaitsChildren) {
    World world;
    auto& obj = world.CreateObject("H");
    auto& host = obj.AddComponent<Host>();
    std::vector<std::string> log;
    host.StartRoutine([](std::vector<std::string>* log) -> Routine {
        co_await Steps(log);
        log->push_back("after child");
        // Never ends by itself, so only destroying the host can bring the number of running
        // routines to zero.
        for (;;) co_await NextFrame{};
    }(&log));
    world.Tick(0.016f);
    world.Tick(0.016f);
    EXPECT_EQ(log, (std::vector<std::string>{"start", "second frame", "third frame", "after child"}));
    world.Destroy(host);
    world.Tick(0.016f);
    EXPECT_EQ(world.RunningRoutines(), 0u);
}

TEST(Routine, RealtimeWaitGoesOnAtTimeScaleZero) {
    World world;
    auto& host = world.CreateObject("H").AddComponent<Host>();
    world.SetTimeScale(0.0f);
    bool scaledDone = false, realDone = false;
    host.StartRoutine([](bool* d) -> Routine {
        co_await WaitForSeconds{0.1f};
        *d = true;
    }(&scaledDone));
    host.StartRoutine([](bool* d) -> Routine {
        co_await WaitForSecondsRealtime{0.1f};
        *d = true;
    }(&realDone));
    // Ten ticks of 0.02 make 0.2 real seconds, twice the wait, while scaled time stands still.
    for (int i = 0; i < 10; ++i) world.Tick(0.02f);
    EXPECT_TRUE(realDone);
    EXPECT_FALSE(scaledDone);
}
