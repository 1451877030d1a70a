#include "platform/analytics/AnalyticsQueue.h"

#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <limits>
#include <mutex>

#include "platform/core/Log.h"
#include "platform/io/DataDirectory.h"
#include "platform/io/Files.h"
#include "platform/io/Json.h"
#include "platform/io/SqliteFile.h"

namespace Platform {
namespace {

// "events" is the queue; "queue_size" keeps its count and bytes up to date through triggers, so
// the bounds are checked without scanning; "dead_letters" keeps what the server refused.
constexpr const char* kSchema =
    "CREATE TABLE IF NOT EXISTS events ("
    " seq INTEGER PRIMARY KEY AUTOINCREMENT,"
    " id TEXT NOT NULL UNIQUE,"
    " at INTEGER NOT NULL,"
    " install TEXT NOT NULL, session TEXT NOT NULL, version TEXT NOT NULL, platform TEXT NOT NULL,"
    " line TEXT NOT NULL);"
    "CREATE TABLE IF NOT EXISTS dead_letters ("
    " seq INTEGER PRIMARY KEY, id TEXT NOT NULL, at INTEGER NOT NULL, line TEXT NOT NULL,"
    " refused_at INTEGER NOT NULL, reason TEXT NOT NULL);"
    "CREATE TABLE IF NOT EXISTS queue_size (one INTEGER PRIMARY KEY CHECK (one = 1),"
    " events INTEGER NOT NULL, bytes INTEGER NOT NULL);"
    "INSERT OR IGNORE INTO queue_size SELECT 1, count(*), coalesce(sum(length(CAST(line AS BLOB))), 0) FROM events;"
    "CREATE TRIGGER IF NOT EXISTS events_added AFTER INSERT ON events BEGIN"
    " UPDATE queue_size SET events = events + 1, bytes = bytes + length(CAST(new.line AS BLOB)); END;"
    "CREATE TRIGGER IF NOT EXISTS events_removed AFTER DELETE ON events BEGIN"
    " UPDATE queue_size SET events = events - 1, bytes = bytes - length(CAST(old.line AS BLOB)); END;";
constexpr const char* kInsert =
    "INSERT INTO events (id, at, install, session, version, platform, line)"
    " VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)";
constexpr const char* kSelect = "SELECT line FROM events ORDER BY seq";
constexpr const char* kOldest = "SELECT seq, id, line FROM events WHERE seq > ?2 ORDER BY seq LIMIT ?1";
constexpr const char* kSize = "SELECT events, bytes FROM queue_size";
constexpr int kBusyMilliseconds = 20;
constexpr size_t kMaxWaiting = 1000;  // calls kept in memory while the file is busy

// The layout before events had ids and identities.
constexpr const char* kOldSelect =
    "SELECT id, at, service, call, level, completed, score, properties, name, value FROM calls ORDER BY id";

const char* const kCompanions[] = {"-wal", "-shm", "-journal"};

std::string UtcStamp() {
    std::time_t now = std::time(nullptr);
    std::tm tm{};
    gmtime_r(&now, &tm);
    char buffer[32];
    std::strftime(buffer, sizeof buffer, "%Y%m%dT%H%M%SZ", &tm);
    return buffer;
}

// "2026-12-23T03:41:51.123Z" (the old layout's time) as milliseconds since 1970; 0 when it is
// not one.
std::int64_t MillisFromStamp(const std::string& s) {
    std::tm tm{};
    int millis = 0;
    if (std::sscanf(s.c_str(), "%4d-%2d-%2dT%2d:%2d:%2d.%3dZ", &tm.tm_year, &tm.tm_mon, &tm.tm_mday,
                    &tm.tm_hour, &tm.tm_min, &tm.tm_sec, &millis) != 7)
        return 0;
    tm.tm_year -= 1900;
    tm.tm_mon -= 1;
    return static_cast<std::int64_t>(timegm(&tm)) * 1000 + millis;
}

bool PathTaken(const std::string& path) {
    if (Files::Exists(path) || Files::DirectoryExists(path)) return true;
    for (const char* c : kCompanions)
        if (Files::Exists(path + c)) return true;
    return false;
}

void BindText(sqlite3_stmt* s, int index, const std::string& text) {
    sqlite3_bind_text(s, index, text.c_str(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
}

std::optional<std::string> ColumnText(sqlite3_stmt* s, int column) {
    if (sqlite3_column_type(s, column) == SQLITE_NULL) return std::nullopt;
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(s, column));
    return std::string(text ? text : "", static_cast<size_t>(sqlite3_column_bytes(s, column)));
}

std::optional<float> ColumnFloat(sqlite3_stmt* s, int column) {
    if (sqlite3_column_type(s, column) == SQLITE_NULL) return std::nullopt;
    return static_cast<float>(sqlite3_column_double(s, column));
}

// A row of the layout before ids, as the event it becomes.
struct OldRow {
    AnalyticsCall call;
    std::string id;
    std::int64_t at = 0;
    AnalyticsIdentity who;
};

// The rows of the old table "calls", oldest first; false when there is no such table. What those
// rows did not record is filled in the same way every time, so that reading them again (an export
// before the migration, a migration tried again) gives the same events: the current install, a
// session of their own, no version, and an id made from the install and the row.
bool ReadOldLayout(sqlite3* db, std::vector<OldRow>& out) {
    sqlite3_stmt* old = nullptr;
    if (sqlite3_prepare_v2(db, kOldSelect, -1, &old, nullptr) != SQLITE_OK) {
        sqlite3_finalize(old);
        return false;
    }
    const AnalyticsIdentity now = CurrentAnalyticsIdentity();
    const AnalyticsIdentity who{now.install, UuidV4FromText(now.install + "/queued before ids"), "", now.platform};
    while (sqlite3_step(old) == SQLITE_ROW) {
        OldRow row;
        AnalyticsCall& c = row.call;
        const std::string stamp = ColumnText(old, 1).value_or("");
        c.service = ColumnText(old, 2).value_or("");
        c.call = ColumnText(old, 3).value_or("");
        c.level = ColumnText(old, 4);
        if (sqlite3_column_type(old, 5) != SQLITE_NULL) c.completed = sqlite3_column_int(old, 5) != 0;
        c.score = ColumnFloat(old, 6);
        if (auto text = ColumnText(old, 7)) {
            nlohmann::json parsed;
            std::string error;
            if (Json::Parse(*text, parsed, error) && parsed.is_object()) {
                EventProperties properties;
                for (const auto& item : parsed.items())
                    properties[item.key()] =
                        item.value().is_string() ? item.value().get<std::string>() : item.value().dump();
                c.properties = std::move(properties);
            }
        }
        c.name = ColumnText(old, 8);
        c.value = ColumnFloat(old, 9);
        row.id = UuidV4FromText(now.install + "/" + std::to_string(sqlite3_column_int64(old, 0)) + "/" + stamp);
        row.at = MillisFromStamp(stamp);
        row.who = who;
        out.push_back(std::move(row));
    }
    sqlite3_finalize(old);
    return true;
}

}  // namespace

struct AnalyticsQueue::Impl {
    std::string path;
    sqlite3* db = nullptr;
    AnalyticsBounds bounds;
    std::mutex mutex;
    sqlite3_stmt* insert = nullptr;
    sqlite3_stmt* select = nullptr;
    sqlite3_stmt* oldest = nullptr;
    sqlite3_stmt* size = nullptr;
    bool writeErrorReported = false;
    std::int64_t dropped = 0;
    std::int64_t droppedReported = 0;
    std::function<void()> listener;
    // Calls that found the file busy, tried again before the next one.
    struct Waiting {
        AnalyticsCall call;
        std::string id;
        std::int64_t at = 0;
        AnalyticsIdentity who;
    };
    std::vector<Waiting> waiting;
    // A queue written before ids, read for the export without migrating it.
    std::vector<OldRow> oldRows;
    bool oldLayout = false;

    ~Impl() { CloseDb(); }

    void CloseDb() {
        for (sqlite3_stmt* s : {insert, select, oldest, size}) sqlite3_finalize(s);
        insert = select = oldest = size = nullptr;
        if (db) sqlite3_close_v2(db);
        db = nullptr;
    }

    int TryOpen(bool check, std::string& reason) { return TryOpenAt(path, check, reason); }

    int TryOpenAt(const std::string& file, bool check, std::string& reason) {
        int rc = SqliteOpenDurable(file, 0, {}, check, kSchema, db, reason);
        if (rc != SQLITE_OK) return rc;
        // A call is made on the main thread at a level's start and end; waiting for the disk there
        // (a flush per call, milliseconds, far more on a phone's flash) would cost a frame. In WAL
        // mode NORMAL still keeps every appended call when the game crashes or is killed (the
        // operating system has it); only a power cut can lose the last calls before a checkpoint.
        sqlite3_exec(db, "PRAGMA synchronous = NORMAL", nullptr, nullptr, nullptr);
        // Nor must a queue another process holds stall a frame for long: a call that finds it busy
        // waits in memory for the next one (see Append).
        sqlite3_busy_timeout(db, kBusyMilliseconds);
        auto failed = [&](int code) {
            reason = sqlite3_errmsg(db);
            CloseDb();
            return code;
        };
        if ((rc = sqlite3_prepare_v2(db, kInsert, -1, &insert, nullptr)) != SQLITE_OK) return failed(rc);
        if ((rc = sqlite3_prepare_v2(db, kSelect, -1, &select, nullptr)) != SQLITE_OK) return failed(rc);
        if ((rc = sqlite3_prepare_v2(db, kOldest, -1, &oldest, nullptr)) != SQLITE_OK) return failed(rc);
        if ((rc = sqlite3_prepare_v2(db, kSize, -1, &size, nullptr)) != SQLITE_OK) return failed(rc);
        MigrateOldLayout();
        return SQLITE_OK;
    }

    bool Exec(const char* sql) { return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK; }

    // Rows of the layout before ids are moved into "events" in one transaction: either all of
    // them arrive with their ids or the old table stays as it was for the next run to try again.
    void MigrateOldLayout() {
        std::vector<OldRow> rows;
        bool ok = Exec("BEGIN IMMEDIATE");
        if (ok && !ReadOldLayout(db, rows)) {
            Exec("ROLLBACK");  // no old table: nothing to migrate
            return;
        }
        for (size_t i = 0; ok && i < rows.size(); ++i) ok = InsertLocked(rows[i].call, rows[i].id, rows[i].at, rows[i].who);
        ok = ok && Exec("DROP TABLE calls") && Exec("COMMIT");
        if (!ok) {
            const std::string reason = sqlite3_errmsg(db);
            Exec("ROLLBACK");
            Log::Error("AnalyticsQueue: cannot give the queued calls in " + path + " event ids (" + reason +
                       "); they stay as they are and the next run tries again");
            return;
        }
        if (!rows.empty())
            Log::Info("AnalyticsQueue: gave " + std::to_string(rows.size()) + " queued call(s) in " + path +
                      " event ids");
    }

    bool InsertLocked(const AnalyticsCall& call, const std::string& id, std::int64_t at,
                      const AnalyticsIdentity& who) {
        const std::string line = AnalyticsEventLine(call, id, at, who);
        sqlite3_stmt* st = insert;
        BindText(st, 1, id);
        sqlite3_bind_int64(st, 2, at);
        BindText(st, 3, who.install);
        BindText(st, 4, who.session);
        BindText(st, 5, who.version);
        BindText(st, 6, who.platform);
        BindText(st, 7, line);
        const int rc = sqlite3_step(st);
        sqlite3_reset(st);
        sqlite3_clear_bindings(st);
        return rc == SQLITE_DONE;
    }

    std::pair<std::int64_t, std::int64_t> SizeLocked() {
        std::pair<std::int64_t, std::int64_t> out{0, 0};
        if (sqlite3_step(size) == SQLITE_ROW)
            out = {sqlite3_column_int64(size, 0), sqlite3_column_int64(size, 1)};
        sqlite3_reset(size);
        return out;
    }

    // Drops the oldest events until the queue is inside its bounds again.
    void EnforceBoundsLocked() {
        auto [events, bytes] = SizeLocked();
        if (events <= bounds.maxEvents && bytes <= bounds.maxBytes) return;
        std::vector<std::int64_t> drop;
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(db, "SELECT seq, length(CAST(line AS BLOB)) FROM events ORDER BY seq", -1, &st, nullptr);
        while ((events > bounds.maxEvents || bytes > bounds.maxBytes) && sqlite3_step(st) == SQLITE_ROW) {
            drop.push_back(sqlite3_column_int64(st, 0));
            --events;
            bytes -= sqlite3_column_int64(st, 1);
        }
        sqlite3_finalize(st);
        if (drop.empty() || !DeleteLocked("DELETE FROM events WHERE seq = ?1", drop)) return;
        dropped += static_cast<std::int64_t>(drop.size());
        if (droppedReported == 0) {
            droppedReported = dropped;
            Log::Warning("AnalyticsQueue: " + path + " is full (at most " + std::to_string(bounds.maxEvents) +
                         " events, " + std::to_string(bounds.maxBytes) + " bytes): dropped the oldest " +
                         std::to_string(drop.size()) +
                         " event(s); later drops are counted and reported when the queue closes");
        }
    }

    // Runs `sql` with each seq bound as ?1, in one transaction.
    bool DeleteLocked(const char* sql, const std::vector<std::int64_t>& seqs) {
        sqlite3_stmt* st = nullptr;
        bool ok = sqlite3_prepare_v2(db, sql, -1, &st, nullptr) == SQLITE_OK && Exec("SAVEPOINT remove");
        for (size_t i = 0; ok && i < seqs.size(); ++i) {
            sqlite3_bind_int64(st, 1, seqs[i]);
            ok = sqlite3_step(st) == SQLITE_DONE;
            sqlite3_reset(st);
        }
        sqlite3_finalize(st);
        if (ok && Exec("RELEASE remove")) return true;
        Log::Error("AnalyticsQueue: cannot remove events from " + path + ": " + sqlite3_errmsg(db));
        Exec("ROLLBACK TO remove");
        Exec("RELEASE remove");
        return false;
    }

    // The calls of this run only, when the file cannot be used: they are lost at exit, but the
    // file and what it holds are kept for a later run.
    void OpenInMemory() {
        std::string ignored;
        if (TryOpenAt(":memory:", false, ignored) != SQLITE_OK) CloseDb();
    }

    // Opens the file only to read it (the export): never creates, changes or sets aside anything.
    int OpenForReading(std::string& reason) {
        int rc = sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
        std::string verdict;
        if (rc == SQLITE_OK) rc = SqliteQuickCheck(db, verdict);
        if (rc == SQLITE_OK && verdict != "ok") {
            reason = "integrity check failed: " + verdict;
            CloseDb();
            return SQLITE_CORRUPT;
        }
        // The queue as it is; one from before ids is read as the events it will become.
        if (rc == SQLITE_OK) {
            rc = sqlite3_prepare_v2(db, kOldest, -1, &oldest, nullptr);
            if (rc != SQLITE_OK && ReadOldLayout(db, oldRows)) {
                oldLayout = true;
                rc = SQLITE_OK;
            }
        }
        if (rc != SQLITE_OK) {
            reason = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
            CloseDb();
        }
        return rc;
    }

    void Open() {
        const bool existed = Files::Exists(path) || Files::DirectoryExists(path);
        std::string reason;
        int rc = TryOpen(existed, reason);
        if (rc == SQLITE_OK) return;
        // Only a damaged file is set aside; a full disk, a lock or permissions leave it as it is.
        if (!existed || !SqliteFileIsDamaged(rc)) {
            Log::Error("AnalyticsQueue: cannot open " + path + " (" + reason + "); " +
                       (existed ? "the file is left as it is; " : "") +
                       "analytics calls of this run are kept in memory only");
            OpenInMemory();
            return;
        }
        const std::string base = path + ".corrupt-" + UtcStamp();
        std::string aside = base;
        for (int n = 1; PathTaken(aside); ++n) aside = base + "-" + std::to_string(n);
        std::string error;
        if (!Files::MoveAside(path, aside, &error)) {
            Log::Error("AnalyticsQueue: " + path + " cannot be used (" + reason + ") and " + error +
                       "; analytics calls are dropped for this run");
            return;
        }
        for (const char* c : kCompanions)
            if (Files::Exists(path + c)) Files::MoveAside(path + c, aside + c, nullptr);
        std::string again;
        if (TryOpen(false, again) == SQLITE_OK)
            Log::Error("AnalyticsQueue: " + path + " could not be opened (" + reason +
                       "); moved it aside to " + aside + " and started a new queue");
        else
            Log::Error("AnalyticsQueue: " + path + " could not be opened (" + reason +
                       "); moved it aside to " + aside + ", but a new queue cannot be created either (" +
                       again + "); analytics calls are dropped for this run");
    }
};

AnalyticsQueue::AnalyticsQueue() : _impl(std::make_unique<Impl>()) {}

AnalyticsQueue::AnalyticsQueue(std::string path, AnalyticsBounds bounds) : _impl(std::make_unique<Impl>()) {
    _impl->path = std::move(path);
    _impl->bounds = bounds;
    _impl->Open();
}

bool AnalyticsQueue::IsOpen() const {
    return _impl->db != nullptr;
}
const std::string& AnalyticsQueue::Path() const {
    return _impl->path;
}

AnalyticsQueue::~AnalyticsQueue() {
    // A last try for calls still waiting on a busy file.
    if (_impl->db)
        for (const Impl::Waiting& w : _impl->waiting)
            if (!_impl->InsertLocked(w.call, w.id, w.at, w.who)) break;
    if (_impl->dropped > _impl->droppedReported)
        Log::Warning("AnalyticsQueue: dropped " + std::to_string(_impl->dropped) + " oldest event(s) from " +
                     _impl->path + " in all to stay inside its bounds");
}

void AnalyticsQueue::Submit(const AnalyticsCall& call) {
    Append(call, NewUuidV4(), UtcNowMillis(), CurrentAnalyticsIdentity());
}

void AnalyticsQueue::Append(const AnalyticsCall& call, const std::string& id, std::int64_t atMillis,
                            const AnalyticsIdentity& identity) {
    Impl& s = *_impl;
    std::function<void()> listener;
    {
        std::lock_guard lock(s.mutex);
        if (!s.db) return;
        // Calls that found the file busy go first, so the order holds.
        s.waiting.push_back({call, id, atMillis, identity});
        size_t done = 0;
        bool ok = true;
        for (; done < s.waiting.size(); ++done) {
            const Impl::Waiting& w = s.waiting[done];
            if (!(ok = s.InsertLocked(w.call, w.id, w.at, w.who))) break;
        }
        s.waiting.erase(s.waiting.begin(), s.waiting.begin() + static_cast<std::ptrdiff_t>(done));
        if (!ok) {
            const int rc = sqlite3_errcode(s.db);
            const bool busy = (rc & 0xff) == SQLITE_BUSY || (rc & 0xff) == SQLITE_LOCKED;
            if (!busy) s.waiting.clear();  // a full disk: waiting would not help
            if (s.waiting.size() > kMaxWaiting) s.waiting.erase(s.waiting.begin());
            if (!s.writeErrorReported) {
                // Once per queue: a full disk would otherwise write a line per call.
                s.writeErrorReported = true;
                Log::Error("AnalyticsQueue: cannot append " + call.call + " to " + s.path + ": " +
                           sqlite3_errmsg(s.db) +
                           (busy ? "; calls wait in memory and are tried again with the next one" : ""));
            }
            return;
        }
        s.EnforceBoundsLocked();
        listener = s.listener;
    }
    if (listener) listener();
}

std::vector<AnalyticsCall> AnalyticsQueue::ReadAll() {
    std::vector<AnalyticsCall> out;
    Impl& s = *_impl;
    std::lock_guard lock(s.mutex);
    if (!s.db) return out;
    sqlite3_stmt* st = s.select;
    int rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
        nlohmann::json parsed;
        std::string error;
        if (Json::Parse(ColumnText(st, 0).value_or(""), parsed, error))
            if (auto call = AnalyticsCall::FromJson(parsed)) out.push_back(std::move(*call));
    }
    if (rc != SQLITE_DONE) Log::Error("AnalyticsQueue: cannot read " + s.path + ": " + sqlite3_errmsg(s.db));
    sqlite3_reset(st);
    return out;
}

std::vector<QueuedEvent> AnalyticsQueue::Oldest(std::size_t maxEvents, std::size_t maxBytes, std::int64_t afterSeq) {
    std::vector<QueuedEvent> out;
    Impl& s = *_impl;
    std::lock_guard lock(s.mutex);
    if (!s.db || maxEvents == 0) return out;
    sqlite3_stmt* st = s.oldest;
    sqlite3_bind_int64(st, 1, static_cast<std::int64_t>(std::min<std::size_t>(maxEvents, 1u << 30)));
    sqlite3_bind_int64(st, 2, afterSeq);
    std::size_t bytes = 0;
    while (sqlite3_step(st) == SQLITE_ROW) {
        QueuedEvent e{sqlite3_column_int64(st, 0), ColumnText(st, 1).value_or(""), ColumnText(st, 2).value_or("")};
        bytes += e.line.size() + 1;
        if (!out.empty() && bytes > maxBytes) break;
        out.push_back(std::move(e));
    }
    sqlite3_reset(st);
    return out;
}

bool AnalyticsQueue::Delete(const std::vector<std::int64_t>& seqs) {
    std::lock_guard lock(_impl->mutex);
    return _impl->db && _impl->DeleteLocked("DELETE FROM events WHERE seq = ?1", seqs);
}

bool AnalyticsQueue::DeadLetter(const std::vector<std::int64_t>& seqs, const std::string& reason) {
    Impl& s = *_impl;
    std::lock_guard lock(s.mutex);
    if (!s.db) return false;
    sqlite3_stmt* st = nullptr;
    bool ok = sqlite3_prepare_v2(s.db,
                                 "INSERT OR REPLACE INTO dead_letters (seq, id, at, line, refused_at, reason)"
                                 " SELECT seq, id, at, line, ?2, ?3 FROM events WHERE seq = ?1",
                                 -1, &st, nullptr) == SQLITE_OK &&
              s.Exec("BEGIN IMMEDIATE");
    const std::int64_t now = UtcNowMillis();
    for (size_t i = 0; ok && i < seqs.size(); ++i) {
        sqlite3_bind_int64(st, 1, seqs[i]);
        sqlite3_bind_int64(st, 2, now);
        BindText(st, 3, reason);
        ok = sqlite3_step(st) == SQLITE_DONE;
        sqlite3_reset(st);
    }
    sqlite3_finalize(st);
    ok = ok && s.DeleteLocked("DELETE FROM events WHERE seq = ?1", seqs) && s.Exec("COMMIT");
    if (ok) return true;
    Log::Error("AnalyticsQueue: cannot set refused events aside in " + s.path + ": " + sqlite3_errmsg(s.db));
    s.Exec("ROLLBACK");
    return false;
}

std::int64_t AnalyticsQueue::PendingCount() {
    std::lock_guard lock(_impl->mutex);
    return _impl->db ? _impl->SizeLocked().first : 0;
}

std::int64_t AnalyticsQueue::DeadLetterCount() {
    Impl& s = *_impl;
    std::lock_guard lock(s.mutex);
    if (!s.db) return 0;
    sqlite3_stmt* st = nullptr;
    std::int64_t n = 0;
    if (sqlite3_prepare_v2(s.db, "SELECT count(*) FROM dead_letters", -1, &st, nullptr) == SQLITE_OK &&
        sqlite3_step(st) == SQLITE_ROW)
        n = sqlite3_column_int64(st, 0);
    sqlite3_finalize(st);
    return n;
}

std::int64_t AnalyticsQueue::DroppedCount() const {
    std::lock_guard lock(_impl->mutex);
    return _impl->dropped;
}

void AnalyticsQueue::SetBounds(AnalyticsBounds bounds) {
    std::lock_guard lock(_impl->mutex);
    _impl->bounds = bounds;
    if (_impl->db) _impl->EnforceBoundsLocked();
}

void AnalyticsQueue::SetSubmitListener(std::function<void()> listener) {
    std::lock_guard lock(_impl->mutex);
    _impl->listener = std::move(listener);
}

std::string AnalyticsQueue::DefaultPath() {
    return Files::Join(DataDirectory::Get(), "analytics.db");
}

bool AnalyticsQueue::ExportJsonLines(const std::string& dataDirectory, std::ostream& out) {
    const std::string path = Files::Join(dataDirectory, "analytics.db");
    if (!Files::Exists(path)) return true;
    // Read as it is: an export never repairs, sets aside, migrates or creates anything, and a queue
    // it cannot read is an error, not an empty queue.
    AnalyticsQueue queue;
    queue._impl->path = path;
    std::string reason;
    if (queue._impl->OpenForReading(reason) != SQLITE_OK) {
        Log::Error("AnalyticsQueue: cannot export " + path + " (" + reason + "); the file is left as it is");
        return false;
    }
    if (queue._impl->oldLayout) {
        for (const OldRow& row : queue._impl->oldRows) out << AnalyticsEventLine(row.call, row.id, row.at, row.who) << '\n';
    } else {
        // In pages, so a long queue is never held in memory whole.
        std::int64_t after = 0;
        for (;;) {
            const auto page = queue.Oldest(1000, std::numeric_limits<std::size_t>::max(), after);
            if (page.empty()) break;
            for (const QueuedEvent& e : page) out << e.line << '\n';
            after = page.back().seq;
        }
    }
    out.flush();
    return static_cast<bool>(out);
}

}  // namespace Platform
