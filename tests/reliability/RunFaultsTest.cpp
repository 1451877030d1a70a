// Small faults of a run: the command line and its files, counters at the ends of their range, a
// second copy of the game on the same data directory, and a report nobody was listening for.
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/core/Progress.h"
#include "platform/core/World.h"
#include "platform/io/DataDirectory.h"
#include "platform/io/DataDirectoryLock.h"
#include "platform/io/KeyValueStore.h"
#include "template/DataHelper.h"
#include "template/Game.h"
#include "template/RandomStringGenerator.h"
#include "tests/reliability/SaveFaults.h"
#include "tests/support/TestSupport.h"

namespace Reliability {
namespace {

using Tarnwell::Template::DataHelper;
using Tarnwell::Template::Game;

// Runs the binary from the repository root (the shipped content) on the data directory.
GameRun Game(const TestSupport::TempDir& data, const std::string& args) {
    return RunGame(TestSupport::SourceRoot(), "--data-dir '" + data.Path().string() + "' " + args);
}

TEST(RunFaults, BadFlagsAndFilesGiveAClearMessageAndAnExitCode) {
    TestSupport::TempDir dir;
    TestSupport::WriteFile(dir / "numbered.json", R"({"format": 7, "changes": []})");
    TestSupport::WriteFile(dir / "far.json", R"({"format": "punchrun-pointer", "changes": [[0, 1, 1e300, 5]]})");
    // Code 2 means input the game refuses, 1 output it cannot write. far.json has the right format
    // name, but its 1e300 is beyond a float's range, and the message must point at that entry.
    // /dev/zero never ends, so only a length limit lets that run finish; on /dev/full each write
    // fails for lack of space.
    const struct {
        std::string args;
        int code;
        const char* says;
    } cases[] = {
        {"--no-render --fixed-dt nan --frames 5", 2, "--fixed-dt"},
        {"--no-render --replay '" + (dir / "numbered.json") + "' --frames 5", 2, "not a pointer recording"},
        {"--no-render --replay '" + (dir / "far.json") + "' --frames 5", 2, "changes[0]"},
        {"--no-render --replay /dev/zero --frames 5", 2, "longer than"},
        {"--headless --frames 2 --screenshot /dev/full", 1, "/dev/full"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args);
        TestSupport::TempDir data;
        GameRun r = Game(data, c.args);
        EXPECT_TRUE(r.exited) << r.out;
        EXPECT_EQ(r.code, c.code) << r.out;
        EXPECT_NE(r.out.find(c.says), std::string::npos) << r.out;
        ExpectNoCrashReport(r);
    }
}

TEST(RunFaults, ASecondCopyOnTheSameDataDirectoryStopsAndTouchesNothing) {
    TestSupport::TempDir data;
    const std::string save = data / "Player.json";
    TestSupport::WriteFile(save, SavedText(8));
    {
        // Held by the test process itself, which plays the first copy; the closing brace destroys
        // it, so the last run finds the directory free.
        Platform::DataDirectoryLock first;  // the copy already running
        std::string error;
        ASSERT_TRUE(first.Acquire(data.Path().string(), error)) << error;
        GameRun r = Game(data, "--no-render --frames 5");
        EXPECT_TRUE(r.exited) << r.out;
        EXPECT_EQ(r.code, 1) << r.out;
        EXPECT_NE(r.out.find("in use by another copy"), std::string::npos) << r.out;
        EXPECT_EQ(TestSupport::ReadFile(save), SavedText(8));
    }
    GameRun r = Game(data, "--no-render --frames 5");  // the first copy has gone
    EXPECT_EQ(r.code, 0) << r.out;
}

// A saved win at level 2 would store 3 and throw away the progress already made to level 5.
TEST(RunFaults, JumpingToALevelAndWinningItLeavesTheSaveAsItWas) {
    TestSupport::TempDir data;
    const std::string save = data / "Player.json";
    TestSupport::WriteFile(save, SavedText(5));
    GameRun r = Game(data, "--no-render --autoplay --fixed-dt 0.0166667 --level 2 --levels 1");
    // Checked first, because a run that failed at the start would leave the save untouched as
    // well.
    ASSERT_EQ(r.code, 0) << r.out;
    EXPECT_EQ(TestSupport::ReadFile(save), SavedText(5));
}

class RangeEnds : public DataDirTest {};

TEST_F(RangeEnds, TheLevelCounterStopsAtItsLargestValueOnAWin) {
    // INT32_MAX - 1 takes the last step that fits; INT32_MAX must stay, since one more would
    // overflow.
    for (int32_t level : {INT32_MAX - 1, INT32_MAX}) {
        SCOPED_TRACE(level);
        SaveLevel(level);
        // The reset drops the level held in memory, so Init has to read it back from the file.
        // Before :: the name means the class, not the function Game above.
        Game::ResetForTests();
        Game::Init();
        Game::End(Tarnwell::Template::GameResult::Win);
        EXPECT_EQ(DataHelper::LevelNo(), INT32_MAX);
    }
}

TEST_F(RangeEnds, AStoredStringPositionAtTheTopOfTheRangeMovesOnWithoutOverflow) {
    const std::vector<std::string> list{"a", "b", "c"};  // the generator keeps a reference to it
    Tarnwell::Template::RandomStringGenerator strings(list, "Greeting");
    for (int32_t stored : {INT32_MAX, INT32_MIN}) {
        SCOPED_TRACE(stored);
        Platform::Prefs::SetInt(strings.IdxKey(), stored);
        // The position must move on even though the call throws, or the next call would meet the
        // same stored value.
        EXPECT_THROW(strings.GetRandom(), std::out_of_range);  // a position outside the list
        const int32_t next = Platform::Prefs::GetInt(strings.IdxKey(), -1);
        // In 64 bits INT32_MAX + 1 is 2147483648, which leaves 2; INT32_MIN + 1 is -2147483647,
        // which leaves -1, because the remainder takes the sign of the dividend.
        EXPECT_EQ(next, static_cast<int32_t>((static_cast<int64_t>(stored) + 1) % 3));
    }
}

TEST(RunFaults, AReportMadeWhileNobodyListensReachesNoLaterListener) {
    Platform::World world;
    Platform::Progress<int> progress(world);
    progress.Report(40);  // nobody subscribed yet
    std::vector<int> heard;
    Platform::Subscription s = progress.ProgressChanged().Subscribe([&](int v) { heard.push_back(v); });
    progress.Report(70);
    // The tick gives anything still waiting its chance to arrive, so a 40 kept for a later
    // listener would show up in heard.
    world.Tick(0.016f);
    EXPECT_EQ(heard, std::vector<int>{70});
}

}  // namespace
}  // namespace Reliability
