#include "platform/io/KeyValueStore.h"

#include <sqlite3.h>

#include <limits>
#include <mutex>

#include "platform/core/Log.h"
#include "platform/io/Files.h"
#include "platform/io/PersistentStorage.h"
#include "platform/io/SqliteFile.h"

namespace Platform {
namespace {

constexpr const char* kSchema =
    "CREATE TABLE IF NOT EXISTS kv (key TEXT PRIMARY KEY NOT NULL, value INTEGER NOT NULL) WITHOUT ROWID";
constexpr const char* kGet = "SELECT value FROM kv WHERE key = ?1";
constexpr const char* kSet =
    "INSERT INTO kv (key, value) VALUES (?1, ?2) ON CONFLICT (key) DO UPDATE SET value = excluded.value";
constexpr const char* kDelete = "DELETE FROM kv WHERE key = ?1";
constexpr const char* kDeleteAll = "DELETE FROM kv";

const char* const kCompanions[] = {"-wal", "-shm", "-journal"};

// Binds a key; an empty view may have no data, which SQLite would take for NULL.
int BindKey(sqlite3_stmt* statement, std::string_view key) {
    return sqlite3_bind_text(statement, 1, key.empty() ? "" : key.data(), static_cast<int>(key.size()),
                             SQLITE_STATIC);
}

}  // namespace

struct KeyValueStore::Impl {
    mutable std::mutex mutex;
    sqlite3* db = nullptr;
    sqlite3_stmt* get = nullptr;
    sqlite3_stmt* set = nullptr;
    sqlite3_stmt* remove = nullptr;
    sqlite3_stmt* removeAll = nullptr;
    std::string path;
    bool inMemory = false;
    mutable bool readErrorReported = false;

    ~Impl() { CloseDb(); }

    void CloseDb() {
        for (sqlite3_stmt** s : {&get, &set, &remove, &removeAll}) {
            sqlite3_finalize(*s);
            *s = nullptr;
        }
        if (db) sqlite3_close_v2(db);
        db = nullptr;
    }

    // Opens and sets up the database at `file`; on failure closes it and returns the SQLite
    // result code with `reason` set.
    int TryOpen(const std::string& file, bool check, std::string& reason) {
        // One process owns the store: an exclusive lock keeps a second one from writing under it.
        int rc = SqliteOpenDurable(file, SQLITE_OPEN_NOMUTEX, {"PRAGMA locking_mode = EXCLUSIVE"}, check, kSchema,
                                   db, reason);
        if (rc != SQLITE_OK) return rc;
        // A new store's first pages (its schema) go into the file now, on the thread that opens
        // it, instead of being copied out of the write-ahead log and synced when it closes,
        // which is at exit.
        sqlite3_wal_checkpoint_v2(db, nullptr, SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr);
        auto failed = [&](int code) {
            reason = sqlite3_errmsg(db);
            CloseDb();
            return code;
        };
        for (auto [sql, statement] : {std::pair{kGet, &get}, std::pair{kSet, &set},
                                      std::pair{kDelete, &remove}, std::pair{kDeleteAll, &removeAll}}) {
            if ((rc = sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, statement, nullptr)) !=
                SQLITE_OK)
                return failed(rc);
        }
        return SQLITE_OK;
    }

    // Copies what the file at `file` holds into the open (in-memory) store, reading it without
    // writing anything; gives up quietly when even that is impossible (the caller said why).
    void CopyFrom(const std::string& file) {
        sqlite3* source = nullptr;
        if (sqlite3_open_v2(file.c_str(), &source, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
            sqlite3_stmt* all = nullptr;
            if (sqlite3_prepare_v2(source, "SELECT key, value FROM kv", -1, &all, nullptr) == SQLITE_OK) {
                while (sqlite3_step(all) == SQLITE_ROW) {
                    sqlite3_bind_text(set, 1, reinterpret_cast<const char*>(sqlite3_column_text(all, 0)),
                                      sqlite3_column_bytes(all, 0), SQLITE_TRANSIENT);
                    sqlite3_bind_int64(set, 2, sqlite3_column_int64(all, 1));
                    sqlite3_step(set);
                    sqlite3_reset(set);
                }
            }
            sqlite3_finalize(all);
        }
        sqlite3_close_v2(source);
    }

    // Moves the broken file and its companions aside; returns the new name or "" after logging.
    std::string MoveAside(const std::string& file, const std::string& reason) {
        std::string error;
        std::string target = Files::MoveAsideStamped(file, "corrupt", &error);
        if (target.empty()) {
            Log::Error("KeyValueStore: " + file + " cannot be used (" + reason + ") and " + error +
                       "; keeping values in memory for this run");
            return {};
        }
        for (const char* c : kCompanions)
            if (Files::Exists(file + c)) Files::MoveAside(file + c, target + c, nullptr);
        return target;
    }

    // Runs a write statement that is already bound.
    bool Run(sqlite3_stmt* statement, std::string_view what, std::string_view key) {
        int rc = sqlite3_step(statement);
        sqlite3_reset(statement);
        if (rc == SQLITE_DONE) {
            PersistentStorage::Changed();
            return true;
        }
        Log::Error("KeyValueStore: cannot " + std::string(what) + " '" + std::string(key) + "' in " + path +
                   ": " + sqlite3_errmsg(db));
        return false;
    }
};

KeyValueStore::KeyValueStore() : _impl(std::make_unique<Impl>()) {}
KeyValueStore::KeyValueStore(const std::string& path) : KeyValueStore() {
    Open(path);
}
KeyValueStore::~KeyValueStore() = default;
KeyValueStore::KeyValueStore(KeyValueStore&&) noexcept = default;
KeyValueStore& KeyValueStore::operator=(KeyValueStore&&) noexcept = default;

bool KeyValueStore::Open(const std::string& path) {
    if (!_impl) _impl = std::make_unique<Impl>();
    Impl& s = *_impl;
    std::lock_guard lock(s.mutex);
    s.CloseDb();
    s.path = path;
    s.inMemory = false;
    s.readErrorReported = false;

    const bool existed = Files::Exists(path) || Files::DirectoryExists(path);
    std::string reason;
    int rc = s.TryOpen(path, existed, reason);
    if (rc == SQLITE_OK) return true;

    // Only a damaged file is set aside. A store held by another process, a full disk or a file
    // that may not be written is not broken: it is kept as it is for a later run, and this run
    // works from memory, starting from the values the file still gives when read.
    if (existed && SqliteFileIsDamaged(rc)) {
        std::string aside = s.MoveAside(path, reason);
        if (!aside.empty()) {
            std::string again;
            if (s.TryOpen(path, false, again) == SQLITE_OK) {
                Log::Error("KeyValueStore: " + path + " could not be opened (" + reason +
                           "); moved it aside to " + aside + " and started a new store");
                return true;
            }
            Log::Error("KeyValueStore: " + path + " could not be opened (" + reason +
                       "); moved it aside to " + aside +
                       ", but a new store cannot be created there either (" + again +
                       "); keeping values in memory for this run");
        }
    } else {
        Log::Error("KeyValueStore: cannot open " + path + " (" + reason + "); keeping values in memory for this run" +
                   (existed ? "; the file is left as it is" : ""));
    }
    std::string memoryReason;
    if (s.TryOpen(":memory:", false, memoryReason) == SQLITE_OK) {
        s.inMemory = true;
        if (existed && !SqliteFileIsDamaged(rc)) s.CopyFrom(path);
    }
    return false;
}

void KeyValueStore::Close() {
    if (!_impl) return;
    std::lock_guard lock(_impl->mutex);
    _impl->CloseDb();
    _impl->path.clear();
    _impl->inMemory = false;
}

bool KeyValueStore::Exists(const std::string& path) {
    return Files::Exists(path);
}

bool KeyValueStore::IsOpen() const {
    if (!_impl) return false;
    std::lock_guard lock(_impl->mutex);
    return _impl->db != nullptr;
}

bool KeyValueStore::InMemory() const {
    if (!_impl) return false;
    std::lock_guard lock(_impl->mutex);
    return _impl->db != nullptr && _impl->inMemory;
}

std::string KeyValueStore::Path() const {
    if (!_impl) return {};
    std::lock_guard lock(_impl->mutex);
    return _impl->path;
}

bool KeyValueStore::HasKey(std::string_view key) const {
    if (!_impl) return false;
    Impl& s = *_impl;
    std::lock_guard lock(s.mutex);
    if (!s.get) return false;
    BindKey(s.get, key);
    int rc = sqlite3_step(s.get);
    sqlite3_reset(s.get);
    return rc == SQLITE_ROW;
}

std::int32_t KeyValueStore::GetInt(std::string_view key, std::int32_t defaultValue) const {
    if (!_impl) return defaultValue;
    Impl& s = *_impl;
    std::lock_guard lock(s.mutex);
    if (!s.get) return defaultValue;
    BindKey(s.get, key);
    int rc = sqlite3_step(s.get);
    std::int64_t value = defaultValue;
    if (rc == SQLITE_ROW) {
        value = sqlite3_column_int64(s.get, 0);
    } else if (rc != SQLITE_DONE && !s.readErrorReported) {
        s.readErrorReported = true;  // once per store: reads happen every frame
        Log::Error("KeyValueStore: cannot read " + s.path + ": " + sqlite3_errmsg(s.db));
    }
    sqlite3_reset(s.get);
    if (value < std::numeric_limits<std::int32_t>::min() || value > std::numeric_limits<std::int32_t>::max())
        return defaultValue;
    return static_cast<std::int32_t>(value);
}

bool KeyValueStore::SetInt(std::string_view key, std::int32_t value) {
    if (!_impl) return false;
    Impl& s = *_impl;
    std::lock_guard lock(s.mutex);
    if (!s.set) return false;
    BindKey(s.set, key);
    sqlite3_bind_int(s.set, 2, value);
    return s.Run(s.set, "store", key);
}

bool KeyValueStore::SetInts(const Values& values) {
    if (!_impl) return false;
    Impl& s = *_impl;
    std::lock_guard lock(s.mutex);
    if (!s.set) return false;
    // One transaction, one commit: each SetInt is a commit of its own, with its sync.
    const bool batched = sqlite3_exec(s.db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) == SQLITE_OK;
    bool ok = true;
    for (const auto& [key, value] : values) {
        BindKey(s.set, key);
        sqlite3_bind_int(s.set, 2, value);
        ok = s.Run(s.set, "store", key) && ok;
    }
    if (batched && sqlite3_exec(s.db, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK) {
        Log::Error("KeyValueStore: cannot store " + std::to_string(values.size()) + " values in " + s.path + ": " +
                   sqlite3_errmsg(s.db));
        sqlite3_exec(s.db, "ROLLBACK", nullptr, nullptr, nullptr);
        return false;
    }
    return ok;
}

bool KeyValueStore::DeleteKey(std::string_view key) {
    if (!_impl) return false;
    Impl& s = *_impl;
    std::lock_guard lock(s.mutex);
    if (!s.remove) return false;
    BindKey(s.remove, key);
    return s.Run(s.remove, "delete", key);
}

bool KeyValueStore::DeleteAll() {
    if (!_impl) return false;
    Impl& s = *_impl;
    std::lock_guard lock(s.mutex);
    if (!s.removeAll) return false;
    return s.Run(s.removeAll, "delete", "every key");
}

}  // namespace Platform
