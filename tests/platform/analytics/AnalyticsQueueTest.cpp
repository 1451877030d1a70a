// The durable analytics queue: calls survive a restart in order with their identity, export as
// JSON lines, stay inside their bounds, an old queue is migrated without loss, and a broken
// database is set aside instead of stopping the game.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <set>
#include <sstream>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/analytics/AnalyticsBackend.h"
#include "platform/analytics/AnalyticsIdentity.h"
#include "platform/analytics/AnalyticsQueue.h"
#include "platform/analytics/AnalyticsService.h"
#include "platform/analytics/PublisherSdk.h"
#include "platform/analytics/RecordingAnalytics.h"
#include "platform/core/Log.h"
#include "platform/io/DataDirectory.h"
#include "platform/io/Files.h"
#include "platform/io/KeyValueStore.h"
#include "tests/support/TestSupport.h"

namespace Platform::Tests {
namespace {

namespace fs = std::filesystem;

// Each exported line without its identity keys, which every line must have, first and in order.
std::string WithoutIdentity(const std::string& lines) {
    const std::vector<std::string> identity = {"id", "at", "install", "session", "version", "platform"};
    std::istringstream in(lines);
    std::string out;
    for (std::string line; std::getline(in, line);) {
        // ordered_json keeps the keys as they stand in the line, whereas the plain json type sorts
        // them, which would make the order check below meaningless.
        auto j = nlohmann::ordered_json::parse(line);
        std::vector<std::string> keys;
        for (const auto& item : j.items()) keys.push_back(item.key());
        // Cuts the list to the leading six keys for the comparison. The min keeps a shorter line
        // from being padded with blank names, so a failure prints the keys that were really there.
        keys.resize(std::min(keys.size(), identity.size()));
        EXPECT_EQ(keys, identity) << line;
        // The identity values differ from run to run. With them erased, the rest is written out in
        // its original order and can be compared as exact text.
        for (const auto& key : identity) j.erase(key);
        out += j.dump() + "\n";
    }
    return out;
}

// Gives each test its own data directory, so the default queue and the key-value store start out
// empty. The queue is made on first use, which lets a test prepare the directory or start
// capturing the log before the first call.
class AnalyticsQueueTest : public ::testing::Test {
protected:
    void SetUp() override { DataDirectory::Set(_data.Path().string()); }
    void TearDown() override {
        // The backend is dropped while the directory still exists; _data is destroyed only after
        // TearDown has run.
        Analytics::SetBackend(nullptr);
        DataDirectory::Reset();
    }
    std::string DbPath() const { return _data / "analytics.db"; }
    // Reads through the static export, with no queue object of the test's own. The export must
    // report success even when the directory holds no queue.
    std::string Export() const {
        std::ostringstream out;
        EXPECT_TRUE(AnalyticsQueue::ExportJsonLines(_data.Path().string(), out));
        return out.str();
    }
    TestSupport::TempDir _data;
};

// Sends one call of each kind through the public services and compares the exported text exactly.
// Properties that were not given are written as null, not left out. The scores and values are
// exact in binary, so their printed form is stable.
TEST_F(AnalyticsQueueTest, CallsThroughTheServicesAreQueuedDurablyAndExportedOldestFirst) {
    PublisherSdk::GameStarted("7");
    AnalyticsService::DesignEvent("Level7:Attempts", 3.0f);
    PublisherSdk::GameFinished(true, 12.5f, "7");
    PublisherSdk::GameFinished(false, 0.0f, "8", EventProperties{{"mode", "hard"}});
    Analytics::SetBackend(nullptr);  // the next use reopens the file, as a new run does

    EXPECT_EQ(
        WithoutIdentity(Export()),
        "{\"service\":\"publisher\",\"call\":\"GameStarted\",\"level\":\"7\"}\n"
        "{\"service\":\"analytics\",\"call\":\"DesignEvent\",\"name\":\"Level7:Attempts\",\"value\":3.0}\n"
        "{\"service\":\"publisher\",\"call\":\"GameFinished\",\"completed\":true,\"score\":12.5,"
        "\"level\":\"7\",\"properties\":null}\n"
        "{\"service\":\"publisher\",\"call\":\"GameFinished\",\"completed\":false,\"score\":0.0,"
        "\"level\":\"8\",\"properties\":{\"mode\":\"hard\"}}\n");
}

TEST_F(AnalyticsQueueTest, EachEventCarriesItsOwnIdTheTimeOfTheCallAndTheRunsIdentity) {
    // The two clock readings enclose the first three calls only. The event sent after the restart
    // falls outside them, so the loop checks its time only against the line before it.
    const std::int64_t before = UtcNowMillis();
    for (int i = 0; i < 3; ++i) AnalyticsService::DesignEvent("e" + std::to_string(i), float(i));
    const std::int64_t after = UtcNowMillis();
    Analytics::SetBackend(nullptr);
    PublisherSdk::GameStarted("4");  // a second queue object on the same file, as a restart gives
    Analytics::SetBackend(nullptr);

    std::istringstream in(Export());
    std::vector<nlohmann::json> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(nlohmann::json::parse(line));
    ASSERT_EQ(lines.size(), 4u);
    std::set<std::string> ids;
    for (size_t i = 0; i < lines.size(); ++i) {
        const auto& j = lines[i];
        EXPECT_TRUE(IsUuidV4(j["id"].get<std::string>())) << j;
        ids.insert(j["id"].get<std::string>());
        EXPECT_EQ(j["install"], AnalyticsInstallId()) << j;
        // The restart is only imitated by dropping the backend. The process is the same, so all
        // four lines carry the same session id.
        EXPECT_EQ(j["session"], AnalyticsSessionId()) << j;
        EXPECT_EQ(j["version"], AnalyticsAppVersion()) << j;
        EXPECT_EQ(j["platform"], "linux") << j;
        if (i < 3) {
            EXPECT_EQ(j["name"], "e" + std::to_string(i));
            EXPECT_GE(j["at"].get<std::int64_t>(), before) << j;
            EXPECT_LE(j["at"].get<std::int64_t>(), after) << j;
        }
        if (i > 0) {
            // Equal times are allowed, because calls made within one millisecond share a
            // timestamp.
            EXPECT_GE(j["at"].get<std::int64_t>(), lines[i - 1]["at"].get<std::int64_t>());
        }
    }
    // The set drops duplicates, so equal sizes mean that no id was used twice, not even across the
    // two queue objects.
    EXPECT_EQ(ids.size(), lines.size());
    EXPECT_TRUE(IsUuidV4(AnalyticsSessionId()));
}

// The id is stored under several keys in the data directory's own store. It must survive reopening
// that store, differ between directories, and be replaced as a whole when one of its keys is gone.
TEST_F(AnalyticsQueueTest, TheInstallIdIsMadeOnceAndKeptInTheKeyValueStore) {
    const std::string first = AnalyticsInstallId();
    ASSERT_TRUE(IsUuidV4(first)) << first;
    Prefs::Reopen();  // a new run reads it back from prefs.db
    EXPECT_EQ(AnalyticsInstallId(), first);

    // Another install (data directory) gets its own.
    TestSupport::TempDir other;
    DataDirectory::Set(other.Path().string());
    const std::string second = AnalyticsInstallId();
    EXPECT_TRUE(IsUuidV4(second));
    EXPECT_NE(second, first);

    // A set of keys that is incomplete (a write cut short) is made anew, not half trusted.
    DataDirectory::Set(_data.Path().string());
    // Removes one of the keys and leaves the others. The id made next must be new and valid, and
    // the final check shows that it was stored again and not made up afresh on every call.
    Prefs::DeleteKey("AnalyticsInstall3");
    const std::string remade = AnalyticsInstallId();
    EXPECT_TRUE(IsUuidV4(remade));
    EXPECT_NE(remade, first);
    EXPECT_EQ(AnalyticsInstallId(), remade);
}

TEST(AnalyticsIdentity, UuidsAreVersion4AndTheCheckRefusesNearMisses) {
    std::set<std::string> made;
    for (int i = 0; i < 2000; ++i) {
        const std::string id = NewUuidV4();
        ASSERT_TRUE(IsUuidV4(id)) << id;
        made.insert(id);
    }
    // No duplicates among 2000 ids; a generator that repeats itself or is reseeded on each call
    // would show up here.
    EXPECT_EQ(made.size(), 2000u);
    struct Case {
        const char* text;
        bool valid;
    };
    // The version is the first digit of the third group and must be 4; the variant is the first
    // digit of the fourth and must be 8, 9, a or b. The row with misplaced dashes still has 36
    // characters and four dashes, so only a check of their positions refuses it.
    for (const Case& c : std::vector<Case>{
             {"0b6f6b5e-1c2d-4e5f-8a9b-0c1d2e3f4a5b", true},
             {"0b6f6b5e-1c2d-4e5f-ba9b-0c1d2e3f4a5b", true},
             {"0b6f6b5e-1c2d-3e5f-8a9b-0c1d2e3f4a5b", false},   // version 3
             {"0b6f6b5e-1c2d-4e5f-ca9b-0c1d2e3f4a5b", false},   // wrong variant
             {"0B6F6B5E-1C2D-4E5F-8A9B-0C1D2E3F4A5B", false},   // upper case is not what we write
             {"0b6f6b5e1c2d-4e5f-8a9b-0c1d2e3f4a5b-", false},   // dashes misplaced
             {"0b6f6b5e-1c2d-4e5f-8a9b-0c1d2e3f4a5", false},    // short
             {"00000000-0000-0000-0000-000000000000", false},
         })
        EXPECT_EQ(IsUuidV4(c.text), c.valid) << c.text;
}

TEST_F(AnalyticsQueueTest, TextsArePassedAsDataNotAsSql) {
    // Holds a single quote that would end an SQL literal, a statement that would drop the table, a
    // double quote and a newline. It must come back unchanged.
    const std::string name = "Level1'); DROP TABLE calls; --\"\n";
    {
        AnalyticsQueue queue(DbPath());
        queue.Submit(AnalyticsCall::DesignEvent(name, 1.0f));
        queue.Submit(AnalyticsCall::GameStarted(""));
    }
    // The first queue is closed by the end of its scope, so these calls are read from the file and
    // not from memory.
    AnalyticsQueue again(DbPath());
    const auto calls = again.ReadAll();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].name, name);
    EXPECT_EQ(calls[1], AnalyticsCall::GameStarted(""));
}

// SQLite by default creates a missing file when it opens one, so the export has to avoid that:
// looking at a directory must not leave a queue behind.
TEST_F(AnalyticsQueueTest, ExportOfAnEmptyDirectoryPrintsNothingAndCreatesNothing) {
    EXPECT_EQ(Export(), "");
    EXPECT_FALSE(Files::Exists(DbPath()));
}

TEST_F(AnalyticsQueueTest, ACorruptQueueIsMovedAsideAndANewOneStarted) {
    const std::string garbage = "this is not a database, it only sits where one should be\n";
    TestSupport::WriteFile(DbPath(), garbage);
    // Must be in place before the next line, because that first call opens the file and logs the
    // error.
    LogCapture cap;
    AnalyticsService::DesignEvent("after", 1.0f);

    const auto errors = cap.Errors();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find(DbPath() + " could not be opened ("), std::string::npos) << errors[0];
    EXPECT_NE(errors[0].find("moved it aside to " + DbPath() + ".corrupt-"), std::string::npos) << errors[0];
    std::vector<std::string> aside;
    // The rest of the file name is not fixed, so the search goes by prefix. Comparing the whole
    // list proves that there is exactly one such file and that its bytes were kept.
    for (const auto& entry : fs::directory_iterator(_data.Path()))
        if (entry.path().filename().string().rfind("analytics.db.corrupt-", 0) == 0)
            aside.push_back(TestSupport::ReadFile(entry.path().string()));
    EXPECT_EQ(aside, std::vector<std::string>{garbage});
    // The call that ran into the broken file must not be lost; the export shows it as the only
    // event in the new queue.
    Analytics::SetBackend(nullptr);
    EXPECT_EQ(WithoutIdentity(Export()),
              "{\"service\":\"analytics\",\"call\":\"DesignEvent\",\"name\":\"after\",\"value\":1.0}\n");
}

// The directory changes between two calls without the backend being dropped, so the default queue
// has to notice the move itself. Each directory must end up with only its own event.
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
    // The other directory is a local and goes away at the end of this test, before TearDown. The
    // backend is let go first and the fixture's directory put back.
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
    // With a backend set, the default queue is never opened, so no database file may appear.
    EXPECT_FALSE(Files::Exists(DbPath()));
}

}  // namespace
}  // namespace Platform::Tests
