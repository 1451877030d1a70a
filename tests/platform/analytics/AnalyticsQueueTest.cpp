// The durable analytics queue: calls survive a restart in order, export as JSON lines, and a
// broken database is set aside instead of stopping the game.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <sstream>
#include <vector>

#include "platform/analytics/AnalyticsBackend.h"
#include "platform/analytics/AnalyticsQueue.h"
#include "platform/analytics/AnalyticsService.h"
#include "platform/analytics/PublisherSdk.h"
#include "platform/analytics/RecordingAnalytics.h"
#include "platform/core/Log.h"
#include "platform/io/DataDirectory.h"
#include "platform/io/Files.h"
#include "tests/support/TestSupport.h"

namespace Platform::Tests {
namespace {

namespace fs = std::filesystem;

class AnalyticsQueueTest : public ::testing::Test {
protected:
    void SetUp() override { DataDirectory::Set(_data.Path().string()); }
    void TearDown() override {
        Analytics::SetBackend(nullptr);
        DataDirectory::Reset();
    }
    std::string DbPath() const { return _data / "analytics.db"; }
    std::string Export() const {
        std::ostringstream out;
        EXPECT_TRUE(AnalyticsQueue::ExportJsonLines(_data.Path().string(), out));
        return out.str();
    }
    TestSupport::TempDir _data;
};

TEST_F(AnalyticsQueueTest, CallsThroughTheServicesAreQueuedDurablyAndExportedOldestFirst) {
    PublisherSdk::GameStarted("7");
    AnalyticsService::DesignEvent("Level7:Attempts", 3.0f);
    PublisherSdk::GameFinished(true, 12.5f, "7");
    PublisherSdk::GameFinished(false, 0.0f, "8", EventProperties{{"mode", "hard"}});
    Analytics::SetBackend(nullptr);  // the next use reopens the file, as a new run does

    EXPECT_EQ(
        Export(),
        "{\"service\":\"publisher\",\"call\":\"GameStarted\",\"level\":\"7\"}\n"
        "{\"service\":\"analytics\",\"call\":\"DesignEvent\",\"name\":\"Level7:Attempts\",\"value\":3.0}\n"
        "{\"service\":\"publisher\",\"call\":\"GameFinished\",\"completed\":true,\"score\":12.5,"
        "\"level\":\"7\",\"properties\":null}\n"
        "{\"service\":\"publisher\",\"call\":\"GameFinished\",\"completed\":false,\"score\":0.0,"
        "\"level\":\"8\",\"properties\":{\"mode\":\"hard\"}}\n");
}

TEST_F(AnalyticsQueueTest, EachRowKeepsItsOrderAndUtcTime) {
    {
        AnalyticsQueue queue(DbPath());
        for (int i = 0; i < 3; ++i)
            queue.Submit(AnalyticsCall::DesignEvent("e" + std::to_string(i), float(i)));
    }
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open_v2(DbPath().c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    sqlite3_stmt* st = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db, "SELECT id, at, name FROM calls ORDER BY id", -1, &st, nullptr),
              SQLITE_OK);
    std::vector<std::string> names;
    int64_t lastId = 0;
    while (sqlite3_step(st) == SQLITE_ROW) {
        EXPECT_GT(sqlite3_column_int64(st, 0), lastId);
        lastId = sqlite3_column_int64(st, 0);
        const std::string at = reinterpret_cast<const char*>(sqlite3_column_text(st, 1));
        EXPECT_EQ(at.size(), 24u) << at;  // 2026-12-23T03:41:51.123Z
        EXPECT_EQ(at.back(), 'Z') << at;
        names.push_back(reinterpret_cast<const char*>(sqlite3_column_text(st, 2)));
    }
    sqlite3_finalize(st);
    sqlite3_close(db);
    EXPECT_EQ(names, (std::vector<std::string>{"e0", "e1", "e2"}));
}

TEST_F(AnalyticsQueueTest, TextsArePassedAsDataNotAsSql) {
    const std::string name = "Level1'); DROP TABLE calls; --\"\n";
    {
        AnalyticsQueue queue(DbPath());
        queue.Submit(AnalyticsCall::DesignEvent(name, 1.0f));
        queue.Submit(AnalyticsCall::GameStarted(""));
    }
    AnalyticsQueue again(DbPath());
    const auto calls = again.ReadAll();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].name, name);
    EXPECT_EQ(calls[1], AnalyticsCall::GameStarted(""));
}

TEST_F(AnalyticsQueueTest, ExportOfAnEmptyDirectoryPrintsNothingAndCreatesNothing) {
    EXPECT_EQ(Export(), "");
    EXPECT_FALSE(Files::Exists(DbPath()));
}

TEST_F(AnalyticsQueueTest, ACorruptQueueIsMovedAsideAndANewOneStarted) {
    const std::string garbage = "this is not a database, it only sits where one should be\n";
    TestSupport::WriteFile(DbPath(), garbage);
    LogCapture cap;
    AnalyticsService::DesignEvent("after", 1.0f);

    const auto errors = cap.Errors();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find(DbPath() + " could not be opened ("), std::string::npos) << errors[0];
    EXPECT_NE(errors[0].find("moved it aside to " + DbPath() + ".corrupt-"), std::string::npos) << errors[0];
    std::vector<std::string> aside;
    for (const auto& entry : fs::directory_iterator(_data.Path()))
        if (entry.path().filename().string().rfind("analytics.db.corrupt-", 0) == 0)
            aside.push_back(TestSupport::ReadFile(entry.path().string()));
    EXPECT_EQ(aside, std::vector<std::string>{garbage});
    Analytics::SetBackend(nullptr);
    EXPECT_EQ(Export(),
              "{\"service\":\"analytics\",\"call\":\"DesignEvent\",\"name\":\"after\",\"value\":1.0}\n");
}

TEST_F(AnalyticsQueueTest, TheDefaultQueueFollowsTheDataDirectory) {
    AnalyticsService::DesignEvent("first", 1.0f);
    TestSupport::TempDir other;
    DataDirectory::Set(other.Path().string());
    AnalyticsService::DesignEvent("second", 2.0f);
    std::ostringstream firstOut, secondOut;
    ASSERT_TRUE(AnalyticsQueue::ExportJsonLines(_data.Path().string(), firstOut));
    ASSERT_TRUE(AnalyticsQueue::ExportJsonLines(other.Path().string(), secondOut));
    EXPECT_NE(firstOut.str().find("\"first\""), std::string::npos);
    EXPECT_EQ(firstOut.str().find("\"second\""), std::string::npos);
    EXPECT_NE(secondOut.str().find("\"second\""), std::string::npos);
    Analytics::SetBackend(nullptr);
    DataDirectory::Set(_data.Path().string());
}

TEST_F(AnalyticsQueueTest, ARecordingBackendKeepsCallsInMemoryOnly) {
    auto recording = std::make_shared<RecordingAnalytics>();
    Analytics::SetBackend(recording);
    PublisherSdk::GameStarted("2");
    AnalyticsService::DesignEvent("x", 0.5f);
    EXPECT_EQ(recording->Calls, (std::vector<AnalyticsCall>{AnalyticsCall::GameStarted("2"),
                                                            AnalyticsCall::DesignEvent("x", 0.5f)}));
    EXPECT_FALSE(Files::Exists(DbPath()));
}

}  // namespace
}  // namespace Platform::Tests
