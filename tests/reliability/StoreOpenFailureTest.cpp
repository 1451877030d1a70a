// A store or save that cannot be opened for an ordinary reason (permissions, a read-only file,
// another process holding it) is not damaged: it stays exactly where and as it is, the game runs
// from memory and says so once, and an export that cannot read the queue fails loudly.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cerrno>
#include <sstream>
#include <string>
#include <vector>

#include "platform/analytics/AnalyticsCall.h"
#include "platform/analytics/AnalyticsQueue.h"
#include "platform/core/Log.h"
#include "platform/io/Files.h"
#include "platform/io/KeyValueStore.h"
#include "template/DataHelper.h"
#include "template/Game.h"
#include "tests/reliability/SaveFaults.h"

namespace Reliability {
namespace {

bool Mentions(const std::vector<std::string>& lines, const std::string& text) {
    for (const auto& line : lines)
        if (line.find(text) != std::string::npos) return true;
    return false;
}

using Tarnwell::Template::DataHelper;
using Tarnwell::Template::Game;

class StoreOpenFailure : public DataDirTest {
protected:
    void TearDown() override {
        Platform::Files::SetReadFaultForTests(nullptr);
        DataDirTest::TearDown();
    }
    std::string PrefsPath() const { return _dir / "prefs.db"; }
    std::string QueuePath() const { return _dir / "analytics.db"; }
};

TEST_F(StoreOpenFailure, AnUnreadableSaveIsLeftAsItIsAndNeverOverwritten) {
    for (int error : {EACCES, EIO}) {
        SCOPED_TRACE(error);
        SaveLevel(8);
        const std::string before = TestSupport::ReadFile(SavePath());
        Platform::Files::SetReadFaultForTests(
            [&](std::string_view path) { return path == SavePath() ? error : 0; });
        Game::ResetForTests();
        Platform::LogCapture log;
        Game::Init();
        EXPECT_EQ(log.Errors().size(), 1u);
        EXPECT_TRUE(Mentions(log.Errors(), SavePath()));

        // The run goes on from a new player in memory; what it wins is not written over the file.
        EXPECT_EQ(DataHelper::LevelNo(), 1);
        DataHelper::SetLevelNo(2);
        Platform::Files::SetReadFaultForTests(nullptr);
        EXPECT_EQ(TestSupport::ReadFile(SavePath()), before);
        EXPECT_EQ(Files(), std::vector<std::string>{"Player.json"});
        EXPECT_EQ(log.Errors().size(), 1u);  // said once, not once per save

        // Once readable again, the next run has the progress of level 8.
        Game::ResetForTests();
        Game::Init();
        EXPECT_EQ(DataHelper::LevelNo(), 8);
    }
}

TEST_F(StoreOpenFailure, AReadOnlyPrefsFileKeepsItsValuesAndItsPlace) {
    Platform::Prefs::SetInt("Sound", 0);
    Platform::Prefs::Close();
    const std::string before = TestSupport::ReadFile(PrefsPath());
    {
        Immutable readOnly(PrefsPath());
        if (!readOnly.Set()) GTEST_SKIP() << "cannot make a file immutable here";
        Platform::LogCapture log;
        Platform::Prefs::Reopen();
        EXPECT_EQ(Platform::Prefs::GetInt("Sound", 1), 0);  // the player's setting, not the default
        Platform::Prefs::SetInt("Sound", 1);                 // kept in memory for this run
        EXPECT_EQ(Platform::Prefs::GetInt("Sound", 0), 1);
        EXPECT_EQ(log.Errors().size(), 1u);
        for (const auto& name : Files()) EXPECT_EQ(name.find(".corrupt-"), std::string::npos) << name;
        Platform::Prefs::Close();
    }
    EXPECT_EQ(TestSupport::ReadFile(PrefsPath()), before);
}

TEST_F(StoreOpenFailure, ABusyQueueDropsNoCallAndKeepsTheirOrder) {
    Platform::AnalyticsQueue queue(QueuePath());
    ASSERT_TRUE(queue.IsOpen());
    queue.Submit(Platform::AnalyticsCall::GameStarted("L1"));

    // Another process holds the write lock while two calls are made.
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(QueuePath().c_str(), &other), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    Platform::LogCapture log;
    queue.Submit(Platform::AnalyticsCall::GameStarted("L2"));
    queue.Submit(Platform::AnalyticsCall::GameStarted("L3"));
    sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(other);
    EXPECT_EQ(log.Errors().size(), 1u);

    queue.Submit(Platform::AnalyticsCall::GameStarted("L4"));
    std::vector<std::string> levels;
    for (const auto& call : queue.ReadAll()) levels.push_back(call.level.value_or("?"));
    EXPECT_EQ(levels, (std::vector<std::string>{"L1", "L2", "L3", "L4"}));
}

TEST_F(StoreOpenFailure, TheExportOfADamagedQueueFailsAndLeavesTheFile) {
    const std::string damaged = "this is not a database, and it is not empty either";
    TestSupport::WriteFile(QueuePath(), damaged);
    std::ostringstream out;
    Platform::LogCapture log;
    EXPECT_FALSE(Platform::AnalyticsQueue::ExportJsonLines(_dir.Path().string(), out));
    EXPECT_EQ(out.str(), "");
    ASSERT_EQ(log.Errors().size(), 1u);
    EXPECT_TRUE(Mentions(log.Errors(), QueuePath()));
    EXPECT_EQ(Files(), std::vector<std::string>{"analytics.db"});
    EXPECT_EQ(TestSupport::ReadFile(QueuePath()), damaged);
}

TEST_F(StoreOpenFailure, AQueueThatCannotBeOpenedKeepsItsCallsOnDiskAndThisRunsInMemory) {
    {
        Platform::AnalyticsQueue queue(QueuePath());
        for (const char* level : {"L1", "L2", "L3"}) queue.Submit(Platform::AnalyticsCall::GameStarted(level));
    }
    {
        Immutable readOnly(QueuePath());
        if (!readOnly.Set()) GTEST_SKIP() << "cannot make a file immutable here";
        Platform::LogCapture log;
        Platform::AnalyticsQueue queue(QueuePath());
        EXPECT_TRUE(queue.IsOpen());  // in memory
        queue.Submit(Platform::AnalyticsCall::GameStarted("L4"));
        EXPECT_EQ(queue.ReadAll().size(), 1u);
        EXPECT_EQ(log.Errors().size(), 1u);
    }
    for (const auto& name : Files()) EXPECT_EQ(name.find(".corrupt-"), std::string::npos) << name;
    Platform::AnalyticsQueue queue(QueuePath());
    EXPECT_EQ(queue.ReadAll().size(), 3u);
}

}  // namespace
}  // namespace Reliability
