#include "platform/analytics/AnalyticsQueue.h"

#include <sqlite3.h>

#include <chrono>
#include <ctime>

#include "platform/core/Log.h"
#include "platform/io/DataDirectory.h"
#include "platform/io/Files.h"
#include "platform/io/Json.h"
#include "platform/io/SqliteFile.h"

namespace Platform {
namespace {

constexpr const char* kSchema =
    "CREATE TABLE IF NOT EXISTS calls ("
    " id INTEGER PRIMARY KEY AUTOINCREMENT,"
    " at TEXT NOT NULL,"
    " service TEXT NOT NULL,"
    " call TEXT NOT NULL,"
    " level TEXT, completed INTEGER, score REAL, properties TEXT, name TEXT, value REAL)";
constexpr const char* kInsert =
    "INSERT INTO calls (at, service, call, level, completed, score, properties, name, value)"
    " VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9)";
constexpr int kBusyMilliseconds = 20;
constexpr size_t kMaxWaiting = 1000;  // calls kept in memory while the file is busy

constexpr const char* kSelect =
    "SELECT service, call, level, completed, score, properties, name, value FROM calls ORDER BY id";

const char* const kCompanions[] = {"-wal", "-shm", "-journal"};

std::string UtcStamp() {
    std::time_t now = std::time(nullptr);
    std::tm tm{};
    gmtime_r(&now, &tm);
    char buffer[32];
    std::strftime(buffer, sizeof buffer, "%Y%m%dT%H%M%SZ", &tm);
    return buffer;
}

// ISO 8601 UTC with milliseconds, e.g. "2026-12-23T03:41:51.123Z".
std::string UtcNow() {
    const auto now = std::chrono::system_clock::now();
    const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    const auto millis =
        std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
    std::tm tm{};
    gmtime_r(&seconds, &tm);
    char buffer[40];
    std::strftime(buffer, sizeof buffer, "%Y-%m-%dT%H:%M:%S", &tm);
    char out[48];
    std::snprintf(out, sizeof out, "%s.%03dZ", buffer, static_cast<int>(millis));
    return out;
}

bool PathTaken(const std::string& path) {
    if (Files::Exists(path) || Files::DirectoryExists(path)) return true;
    for (const char* c : kCompanions)
        if (Files::Exists(path + c)) return true;
    return false;
}

void BindText(sqlite3_stmt* s, int index, const std::optional<std::string>& text) {
    if (text)
        sqlite3_bind_text(s, index, text->c_str(), static_cast<int>(text->size()), SQLITE_TRANSIENT);
    else
        sqlite3_bind_null(s, index);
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

}  // namespace

struct AnalyticsQueue::Impl {
    std::string path;
    sqlite3* db = nullptr;
    sqlite3_stmt* insert = nullptr;
    sqlite3_stmt* select = nullptr;
    bool writeErrorReported = false;
    std::vector<AnalyticsCall> waiting;  // found the file busy; tried again before the next call

    ~Impl() { CloseDb(); }

    void CloseDb() {
        sqlite3_finalize(insert);
        sqlite3_finalize(select);
        insert = select = nullptr;
        if (db) sqlite3_close_v2(db);
        db = nullptr;
    }

    int TryOpen(bool check, std::string& reason) { return TryOpenAt(path, check, reason); }

    int TryOpenAt(const std::string& file, bool check, std::string& reason) {
        // Durable when Submit returns: the queue is what a crash must not lose.
        int rc = SqliteOpenDurable(file, 0, {}, check, kSchema, db, reason);
        if (rc != SQLITE_OK) return rc;
        // Calls are made on the main thread: a queue another process holds must not stall a frame
        // for long. A call that finds it busy waits in memory for the next one (see Submit).
        sqlite3_busy_timeout(db, kBusyMilliseconds);
        auto failed = [&](int code) {
            reason = sqlite3_errmsg(db);
            CloseDb();
            return code;
        };
        if ((rc = sqlite3_prepare_v2(db, kInsert, -1, &insert, nullptr)) != SQLITE_OK) return failed(rc);
        if ((rc = sqlite3_prepare_v2(db, kSelect, -1, &select, nullptr)) != SQLITE_OK) return failed(rc);
        return SQLITE_OK;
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
        if (rc == SQLITE_OK) rc = sqlite3_prepare_v2(db, kSelect, -1, &select, nullptr);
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

AnalyticsQueue::AnalyticsQueue(std::string path) : _impl(std::make_unique<Impl>()) {
    _impl->path = std::move(path);
    _impl->Open();
}

AnalyticsQueue::~AnalyticsQueue() {
    // A last try for calls still waiting on a busy file.
    if (_impl->db)
        for (const AnalyticsCall& call : _impl->waiting)
            if (Insert(call) != SQLITE_DONE) break;
}

bool AnalyticsQueue::IsOpen() const {
    return _impl->db != nullptr;
}
const std::string& AnalyticsQueue::Path() const {
    return _impl->path;
}

int AnalyticsQueue::Insert(const AnalyticsCall& call) {
    Impl& s = *_impl;
    sqlite3_stmt* st = s.insert;
    const std::string at = UtcNow();
    sqlite3_bind_text(st, 1, at.c_str(), static_cast<int>(at.size()), SQLITE_TRANSIENT);
    sqlite3_bind_text(st, 2, call.service.c_str(), static_cast<int>(call.service.size()), SQLITE_TRANSIENT);
    sqlite3_bind_text(st, 3, call.call.c_str(), static_cast<int>(call.call.size()), SQLITE_TRANSIENT);
    BindText(st, 4, call.level);
    if (call.completed)
        sqlite3_bind_int(st, 5, *call.completed ? 1 : 0);
    else
        sqlite3_bind_null(st, 5);
    if (call.score)
        sqlite3_bind_double(st, 6, static_cast<double>(*call.score));
    else
        sqlite3_bind_null(st, 6);
    std::optional<std::string> properties;
    if (call.properties) properties = nlohmann::json(*call.properties).dump();
    BindText(st, 7, properties);
    BindText(st, 8, call.name);
    if (call.value)
        sqlite3_bind_double(st, 9, static_cast<double>(*call.value));
    else
        sqlite3_bind_null(st, 9);
    const int rc = sqlite3_step(st);
    sqlite3_reset(st);
    sqlite3_clear_bindings(st);
    return rc;
}

void AnalyticsQueue::Submit(const AnalyticsCall& call) {
    Impl& s = *_impl;
    if (!s.db) return;
    // Calls that found the file busy go first, so the order holds.
    s.waiting.push_back(call);
    size_t done = 0;
    int rc = SQLITE_DONE;
    for (; done < s.waiting.size(); ++done)
        if ((rc = Insert(s.waiting[done])) != SQLITE_DONE) break;
    s.waiting.erase(s.waiting.begin(), s.waiting.begin() + static_cast<std::ptrdiff_t>(done));
    if (rc == SQLITE_DONE) return;
    const bool busy = (rc & 0xff) == SQLITE_BUSY || (rc & 0xff) == SQLITE_LOCKED;
    if (!busy) s.waiting.clear();  // a full disk: waiting would not help
    if (s.waiting.size() > kMaxWaiting) s.waiting.erase(s.waiting.begin());
    if (!s.writeErrorReported) {
        // Once per queue: a full disk would otherwise write a line per call.
        s.writeErrorReported = true;
        Log::Error("AnalyticsQueue: cannot append " + call.call + " to " + s.path + ": " + sqlite3_errmsg(s.db) +
                   (busy ? "; calls wait in memory and are tried again with the next one" : ""));
    }
}

std::vector<AnalyticsCall> AnalyticsQueue::ReadAll() {
    std::vector<AnalyticsCall> out;
    Impl& s = *_impl;
    if (!s.db) return out;
    sqlite3_stmt* st = s.select;
    int rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
        AnalyticsCall c;
        c.service = ColumnText(st, 0).value_or("");
        c.call = ColumnText(st, 1).value_or("");
        c.level = ColumnText(st, 2);
        if (sqlite3_column_type(st, 3) != SQLITE_NULL) c.completed = sqlite3_column_int(st, 3) != 0;
        c.score = ColumnFloat(st, 4);
        if (auto text = ColumnText(st, 5)) {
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
        c.name = ColumnText(st, 6);
        c.value = ColumnFloat(st, 7);
        out.push_back(std::move(c));
    }
    if (rc != SQLITE_DONE) Log::Error("AnalyticsQueue: cannot read " + s.path + ": " + sqlite3_errmsg(s.db));
    sqlite3_reset(st);
    return out;
}

std::string AnalyticsQueue::DefaultPath() {
    return Files::Join(DataDirectory::Get(), "analytics.db");
}

bool AnalyticsQueue::ExportJsonLines(const std::string& dataDirectory, std::ostream& out) {
    const std::string path = Files::Join(dataDirectory, "analytics.db");
    if (!Files::Exists(path)) return true;
    // Read as it is: an export never repairs, sets aside or creates anything, and a queue it
    // cannot read is an error, not an empty queue.
    AnalyticsQueue queue;
    queue._impl->path = path;
    std::string reason;
    if (queue._impl->OpenForReading(reason) != SQLITE_OK) {
        Log::Error("AnalyticsQueue: cannot export " + path + " (" + reason + "); the file is left as it is");
        return false;
    }
    for (const AnalyticsCall& call : queue.ReadAll()) out << call.ToJson().dump() << '\n';
    out.flush();
    return static_cast<bool>(out);
}

}  // namespace Platform
