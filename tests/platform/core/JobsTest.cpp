#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "platform/core/Jobs.h"

using namespace Platform;

// Whatever the host, a job's work is done once Wait returns, once only, and a job replaced or
// destroyed is waited for first: the audio service relies on this to keep its mixer alive.
TEST(Jobs, WaitMeansDoneAndReplacingOrDestroyingAJobWaitsForIt) {
    std::atomic<int> runs{0};
    auto slow = [&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        ++runs;
    };
    {
        Job job(slow);
        EXPECT_TRUE(job.Pending());
        job.Wait();
        EXPECT_EQ(runs.load(), 1);
        EXPECT_FALSE(job.Pending());
        job.Wait();  // a second wait has nothing left to do
        EXPECT_EQ(runs.load(), 1);
    }
    {
        Job job(slow);
        job = Job(slow);  // the first one finishes before it is replaced
        EXPECT_GE(runs.load(), 2);
        Job moved(std::move(job));
        EXPECT_FALSE(job.Pending());  // NOLINT(bugprone-use-after-move): the moved-from job is empty
        EXPECT_TRUE(moved.Pending());
    }
    EXPECT_EQ(runs.load(), 3);  // leaving the scope waited for the last one
    while (Jobs::RunNext()) {
    }
    EXPECT_EQ(runs.load(), 3);  // the queue never runs a job a second time
}
