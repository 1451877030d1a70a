// A run that ends normally leaves everything that holds the player's data complete and closed,
// whichever way the process ends: at once after closing those files (the optimised builds), or
// after tearing everything down (the sanitizer builds). Both ends run in every build.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "tests/reliability/SaveFaults.h"
#include "tests/support/TestSupport.h"

namespace Reliability {
namespace {

namespace fs = std::filesystem;

// The data directory's files, sorted.
std::vector<std::string> FilesIn(const fs::path& dir) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// The queued calls as exported, without what differs from run to run (ids, times, install, session).
std::vector<nlohmann::json> ExportedCalls(const fs::path& data) {
    const GameRun r = GameTests::RunGame("--export-analytics --data-dir '" + data.string() + "'");
    EXPECT_EQ(r.code, 0) << r.out;
    std::vector<nlohmann::json> calls;
    std::istringstream lines(r.out);
    for (std::string line; std::getline(lines, line);) {
        nlohmann::json call = nlohmann::json::parse(line, nullptr, false);
        if (call.is_discarded()) continue;  // a log line
        for (const char* key : {"id", "at", "install", "session"}) call.erase(key);
        calls.push_back(std::move(call));
    }
    return calls;
}

TEST(NormalExit, TheSaveTheQueueAndTheOutputAreCompleteAndClosedWhicheverWayTheProcessEnds) {
    std::vector<nlohmann::json> firstCalls;
    for (const char* end : {"quick", "full"}) {
        SCOPED_TRACE(end);
        TestSupport::TempDir data;
        const GameRun r = GameTests::RunGame(
            "--no-render --autoplay --levels 2 --fixed-dt 0.0166667 --data-dir '" + data.Path().string() + "'",
            std::string("cd '") + TestSupport::SourceRoot() + "' && PUNCHRUN_EXIT=" + end + " ");
        ASSERT_TRUE(r.exited) << r.out;
        EXPECT_EQ(r.code, 0) << r.out;
        ExpectNoCrashReport(r);
        // What the run printed into the pipe came out before the process ended.
        EXPECT_NE(r.out.find("autoplay: level 'Tutorial' won"), std::string::npos) << r.out;
        EXPECT_NE(r.out.find("autoplay: level 'Level01' won"), std::string::npos) << r.out;

        // The save stands at the level after the two won.
        const std::string text = TestSupport::ReadFile(data / "Player.json");
        const nlohmann::json save = nlohmann::json::parse(text, nullptr, false);
        ASSERT_FALSE(save.is_discarded()) << text;
        EXPECT_EQ(save["gameData"].value("level", 0), 3) << text;

        // Both stores were closed: no journal or write-ahead log is left beside them.
        EXPECT_EQ(FilesIn(data.Path()),
                  (std::vector<std::string>{".lock", "Player.json", "analytics.db", "prefs.db"}));

        // Every call of the run is in the queue, down to the last level's end.
        const auto calls = ExportedCalls(data.Path());
        ASSERT_FALSE(calls.empty());
        int finished = 0;
        for (const auto& c : calls) finished += c.value("call", "") == "GameFinished";
        EXPECT_EQ(finished, 2);
        EXPECT_EQ(calls.back().value("call", ""), "GameFinished");
        if (firstCalls.empty())
            firstCalls = calls;
        else
            EXPECT_EQ(calls, firstCalls);  // the same calls whichever way the process ended
    }
}

}  // namespace
}  // namespace Reliability
