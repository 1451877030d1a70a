// What happens to queued events over their life: bounded by count and bytes (oldest dropped
// first, one warning), deleted once delivered, set aside as dead letters, and migrated without
// loss from the layout before events had ids.
#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <sstream>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/analytics/AnalyticsIdentity.h"
#include "platform/analytics/AnalyticsQueue.h"
#include "platform/core/Log.h"
#include "platform/io/DataDirectory.h"
#include "tests/support/TestSupport.h"

namespace Platform::Tests {
namespace {

// Runs an AnalyticsQueue against a real SQLite file in a temporary directory, with no uploader
// involved. Events are numbered, and their names, ids and times follow from the number, so a test
// can state the expected content as a range. Tests append, trim, delete or migrate through one
// queue object, then look at the outcome through Oldest, the static export, plain SQLite calls or
// a second queue opened on the same file. That second view is what shows the state is kept in the
// file and not just in the object.
const AnalyticsIdentity kWho{"11111111-1111-4111-8111-111111111111", "22222222-2222-4222-8222-222222222222",
                             "1.2.3", "linux"};

class QueueLifecycleTest : public ::testing::Test {
protected:
    // The data directory is a process-wide setting, so TearDown has to reset it or the next test
    // would inherit this one's path.
    void SetUp() override { DataDirectory::Set(_data.Path().string()); }
    void TearDown() override { DataDirectory::Reset(); }
    std::string DbPath() const { return _data / "analytics.db"; }
    // Appends events "e<first>".."e<first+count-1>" with ids made from their number.
    static void Fill(AnalyticsQueue& q, int first, int count, const std::string& padding = "") {
        // The time is 1000 + i and the name carries i as well, so events whose numbers have the
        // same digit count give lines of equal length. The byte bound tests depend on that.
        for (int i = first; i < first + count; ++i) q.Append(AnalyticsCall::DesignEvent("e" + std::to_string(i) + padding, 1.0f), Id(i), 1000 + i, kWho);
    }
    // Pads the number to twelve digits: Id(7) ends in 000000000007. The text is 36 characters plus
    // the terminator, which fits the 40 byte buffer, and the fixed 4 and 8 put it in the form of a
    // version 4 UUID.
    static std::string Id(int i) {
        char text[40];
        std::snprintf(text, sizeof text, "00000000-0000-4000-8000-%012d", i);
        return text;
    }
    // Keeps the order of the events, so comparing with Range checks the order as well as the
    // content.
    static std::vector<std::string> Ids(const std::vector<QueuedEvent>& events) {
        std::vector<std::string> out;
        for (const auto& e : events) out.push_back(e.id);
        return out;
    }
    // Both ends are included, unlike Fill, which takes a count: Fill(q, 7, 4) matches Range(7,
    // 10).
    static std::vector<std::string> Range(int first, int last) {
        std::vector<std::string> out;
        for (int i = first; i <= last; ++i) out.push_back(Id(i));
        return out;
    }
    // Works from the directory and not from a queue object. The tests here let their own queue
    // close before calling it.
    std::string Export() const {
        std::ostringstream out;
        EXPECT_TRUE(AnalyticsQueue::ExportJsonLines(_data.Path().string(), out));
        return out.str();
    }
    TestSupport::TempDir _data;
};

TEST_F(QueueLifecycleTest, TheQueueStaysInsideItsBoundsDroppingTheOldestWithOneWarning) {
    // Length of one event's line, measured on number 10. The cases below use numbers 10 to 21, all
    // two digits, so this length holds for each of them.
    const std::size_t line = AnalyticsEventLine(AnalyticsCall::DesignEvent("e10", 1.0f), Id(10), 1010, kWho).size();
    struct Case {
        const char* what;
        AnalyticsBounds bounds;
        int submitted;
        int kept;
    };
    // In the count cases 1 << 20 bytes is far more than twelve short lines need, so only the count
    // decides. The byte case allows three and a half lines with room for 1000 events, so three fit
    // and a fourth does not.
    for (const Case& c : std::vector<Case>{
             {"by count", {5, 1 << 20}, 12, 5},
             {"by bytes", {1000, static_cast<std::int64_t>(line * 3 + line / 2)}, 12, 3},
             {"inside both", {20, 1 << 20}, 12, 12},
             {"a bound of one", {1, 1 << 20}, 12, 1},
         }) {
        SCOPED_TRACE(c.what);
        TestSupport::TempDir dir;
        // Declared outside the block that holds the queue, so it is still capturing when the queue
        // closes and logs its total.
        LogCapture cap;
        {
            AnalyticsQueue q(dir / "analytics.db", c.bounds);
            Fill(q, 10, c.submitted);
            EXPECT_EQ(q.PendingCount(), c.kept);
            // By count, 12 submitted and 5 kept gives 7 dropped, and the range checked next is
            // then 17 to 21.
            EXPECT_EQ(q.DroppedCount(), c.submitted - c.kept);
            // The newest are kept, in order.
            EXPECT_EQ(Ids(q.Oldest(100, 1 << 20)), Range(10 + c.submitted - c.kept, 10 + c.submitted - 1));
            // While the queue is open only the first drop has warned, however many followed it.
            EXPECT_EQ(cap.Warnings().size(), c.kept < c.submitted ? 1u : 0u);
        }
        // Closing reports the total once when there were drops after the first warning.
        const auto warnings = cap.Warnings();
        // The case inside both bounds drops nothing and so has no closing report; the other three
        // drop 7, 9 and 11.
        if (c.submitted - c.kept > 1) {
            ASSERT_EQ(warnings.size(), 2u);
            EXPECT_NE(warnings[1].find("dropped " + std::to_string(c.submitted - c.kept) + " oldest"), std::string::npos)
                << warnings[1];
        }
        // The count kept by the triggers agrees with the rows after a reopen.
        AnalyticsQueue again(dir / "analytics.db", c.bounds);
        EXPECT_EQ(again.PendingCount(), c.kept);
        // Reads the rows themselves, where PendingCount gives the kept count, so the two can be
        // told apart if they drift.
        EXPECT_EQ(static_cast<int>(again.Oldest(100, 1 << 20).size()), c.kept);
    }
}

TEST_F(QueueLifecycleTest, SmallerBoundsTakeEffectAtOnce) {
    AnalyticsQueue q(DbPath());
    Fill(q, 1, 10);
    // Starts after the fill, so the single warning counted below comes from SetBounds itself, with
    // no further Append to trigger the trimming.
    LogCapture cap;
    q.SetBounds({4, 1 << 20});
    EXPECT_EQ(Ids(q.Oldest(100, 1 << 20)), Range(7, 10));
    EXPECT_EQ(cap.Warnings().size(), 1u);
}

TEST_F(QueueLifecycleTest, BatchesAreTheOldestInOrderWithinTheirCountAndBytes) {
    AnalyticsQueue q(DbPath());
    Fill(q, 1, 6);
    // The extra byte is the newline after each line, which counts towards a batch's size. Numbers
    // 1 to 6 have one digit, so two events need exactly line * 2 bytes and one byte less leaves
    // room for only the first.
    const std::size_t line = q.Oldest(1, 1 << 20).front().line.size() + 1;
    EXPECT_EQ(Ids(q.Oldest(4, 1 << 20)), Range(1, 4));
    EXPECT_EQ(Ids(q.Oldest(100, line * 2)), Range(1, 2));
    EXPECT_EQ(Ids(q.Oldest(100, line * 2 - 1)), Range(1, 1));
    EXPECT_EQ(Ids(q.Oldest(100, 1)), Range(1, 1)) << "one event longer than a batch still goes alone";
    // The third argument starts the batch after a given seq: the first three end at event 3, so
    // the next read gives 4 to 6 without anything having been deleted.
    EXPECT_EQ(Ids(q.Oldest(100, 1 << 20, q.Oldest(3, 1 << 20).back().seq)), Range(4, 6));
}

TEST_F(QueueLifecycleTest, DeliveredEventsAreDeletedAndExportShowsOnlyWhatIsLeft) {
    {
        AnalyticsQueue q(DbPath());
        Fill(q, 1, 5);
        auto batch = q.Oldest(2, 1 << 20);
        ASSERT_TRUE(q.Delete({batch[0].seq, batch[1].seq}));
        // Events 1 and 2 are gone by now, so the oldest is event 3. Setting it aside takes it out
        // of the pending count, which leaves 4 and 5.
        auto poisoned = q.Oldest(1, 1 << 20);
        ASSERT_TRUE(q.DeadLetter({poisoned[0].seq}, "HTTP 400: Code: 26"));
        EXPECT_EQ(q.PendingCount(), 2);
        EXPECT_EQ(q.DeadLetterCount(), 1);
    }
    std::istringstream in(Export());
    std::vector<std::string> ids;
    for (std::string line; std::getline(in, line);) ids.push_back(nlohmann::json::parse(line)["id"]);
    EXPECT_EQ(ids, Range(4, 5));

    // The dead letter keeps the line and the reason.
    sqlite3* db = nullptr;
    // Opened read-only after the queue has closed, so the check cannot alter what it looks at.
    ASSERT_EQ(sqlite3_open_v2(DbPath().c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    sqlite3_stmt* st = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db, "SELECT id, line, reason FROM dead_letters", -1, &st, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(sqlite3_column_text(st, 0))), Id(3));
    EXPECT_EQ(nlohmann::json::parse(reinterpret_cast<const char*>(sqlite3_column_text(st, 1)))["name"], "e3");
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(sqlite3_column_text(st, 2))), "HTTP 400: Code: 26");
    // No second row: neither the deleted events nor the pending ones ended up in this table.
    EXPECT_EQ(sqlite3_step(st), SQLITE_DONE);
    sqlite3_finalize(st);
    sqlite3_close(db);
}

// The layout of analytics.db before events had ids, with rows as that version wrote them.
void WriteOldQueue(const std::string& path) {
    // The ASSERT macros return without a value, so this helper has to stay void; a failure leaves
    // only the helper, and the calling test runs on.
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    // One row for each shape of call, each filling different columns and leaving the rest NULL,
    // with the properties held as JSON text.
    const char* sql =
        "CREATE TABLE calls (id INTEGER PRIMARY KEY AUTOINCREMENT, at TEXT NOT NULL, service TEXT NOT NULL,"
        " call TEXT NOT NULL, level TEXT, completed INTEGER, score REAL, properties TEXT, name TEXT, value REAL);"
        "INSERT INTO calls (at, service, call, level) VALUES ('2026-12-23T03:41:51.123Z', 'publisher', 'GameStarted', '7');"
        "INSERT INTO calls (at, service, call, name, value) VALUES ('2026-12-23T03:42:00.004Z', 'analytics', 'DesignEvent', 'Level7:Attempts', 1.0);"
        "INSERT INTO calls (at, service, call, level, completed, score, properties) VALUES"
        " ('2026-12-23T03:42:00.005Z', 'publisher', 'GameFinished', '7', 1, 100.0, '{\"mode\":\"hard\"}');";
    ASSERT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
    sqlite3_close(db);
}

TEST_F(QueueLifecycleTest, AQueueFromBeforeIdsIsMigratedWithEveryRowInOrder) {
    WriteOldQueue(DbPath());
    {
        AnalyticsQueue q(DbPath());
        ASSERT_TRUE(q.IsOpen());
        // Appended after the migration that opening performed, so it must read back behind the
        // three old rows.
        q.Append(AnalyticsCall::GameStarted("8"), Id(99), 5000, kWho);
        EXPECT_EQ(q.ReadAll(), (std::vector<AnalyticsCall>{
                                   AnalyticsCall::GameStarted("7"), AnalyticsCall::DesignEvent("Level7:Attempts", 1.0f),
                                   AnalyticsCall::GameFinished(true, 100.0f, "7", EventProperties{{"mode", "hard"}}),
                                   AnalyticsCall::GameStarted("8")}));
    }
    std::istringstream in(Export());
    std::vector<nlohmann::json> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(nlohmann::json::parse(line));
    ASSERT_EQ(lines.size(), 4u);
    // The old rows' UTC texts as milliseconds since 1970: 03:41:51.123 becomes a value ending in
    // 311123, and 03:42:00.004, about nine seconds later, one ending in 320004.
    const std::int64_t expectedAt[] = {1797997311123, 1797997320004, 1797997320005};
    // Stops before the fourth line, which was appended with kWho and its own id and so has a
    // different identity.
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(IsUuidV4(lines[i]["id"].get<std::string>())) << lines[i];
        EXPECT_EQ(lines[i]["at"], expectedAt[i]) << lines[i];
        EXPECT_EQ(lines[i]["install"], AnalyticsInstallId());
        EXPECT_EQ(lines[i]["session"], lines[0]["session"]) << "migrated rows share a session of their own";
        EXPECT_NE(lines[i]["session"], AnalyticsSessionId());
        // The old table had no version column, so the field stays empty and does not claim the
        // current version.
        EXPECT_EQ(lines[i]["version"], "");
    }
    EXPECT_NE(lines[0]["id"], lines[1]["id"]);

    // The old table is gone, so a second open migrates nothing twice.
    AnalyticsQueue again(DbPath());
    EXPECT_EQ(again.PendingCount(), 4);

    // The same old file migrated again elsewhere gives the same events, ids included, so reading
    // an old queue before its migration shows what will be sent.
    TestSupport::TempDir copy;
    WriteOldQueue(copy / "analytics.db");
    AnalyticsQueue other(copy / "analytics.db");
    std::vector<std::string> firstLines, secondLines;
    // Three only, because the fourth event here was appended and has no counterpart in the other
    // file. Equal lines mean the ids follow from the old rows and are not drawn at random in each
    // migration.
    for (const auto& e : again.Oldest(3, 1 << 20)) firstLines.push_back(e.line);
    for (const auto& e : other.Oldest(3, 1 << 20)) secondLines.push_back(e.line);
    EXPECT_EQ(secondLines, firstLines);
}

TEST_F(QueueLifecycleTest, TheExportOfAQueueFromBeforeIdsShowsTheEventsItWillBecomeAndChangesNothing) {
    WriteOldQueue(DbPath());
    const std::string before = TestSupport::ReadFile(DbPath());
    const std::string exported = Export();
    EXPECT_EQ(TestSupport::ReadFile(DbPath()), before) << "the export only reads";
    std::istringstream in(exported);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_TRUE(IsUuidV4(nlohmann::json::parse(lines[0])["id"].get<std::string>())) << lines[0];
    {
        // Opening is enough to migrate the file. The export afterwards reads the new layout and
        // must match, byte for byte, the one taken from the old layout.
        AnalyticsQueue migrated(DbPath());  // the next run of the game
    }
    EXPECT_EQ(Export(), exported);
}

TEST_F(QueueLifecycleTest, AProcessKilledRightAfterItsCallsKeepsEveryOne) {
    // The writer is killed without closing anything, as a crash would; what Append returned from
    // must be there for the next run.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Opened in the child, since a SQLite connection must not be carried across a fork.
        AnalyticsQueue q(DbPath());
        Fill(q, 1, 40);
        // SIGKILL cannot be caught, so no destructor runs and nothing is flushed or closed on the
        // way out.
        kill(getpid(), SIGKILL);
        _exit(1);
    }
    int status = 0;
    // Waits until the writer is gone before the file is opened again. The signal check after it
    // rules out a child that ended by the _exit instead.
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status));
    AnalyticsQueue later(DbPath());
    EXPECT_EQ(Ids(later.Oldest(100, 1 << 20)), Range(1, 40));
    EXPECT_EQ(later.PendingCount(), 40);
}

}  // namespace
}  // namespace Platform::Tests
