#pragma once
// How every SQLite file of the game (the key-value store, the analytics queue) is opened: WAL
// journal with synchronous FULL, so what a call has written survives a crash or power loss; a
// busy timeout, so a second process waits instead of failing at once; and, for a file that was
// already there, an integrity check, so a damaged file is caught before it is trusted and set
// aside by its owner.
#include <sqlite3.h>

#include <initializer_list>
#include <string>

namespace Platform {

// Whether a failed open means the file itself is damaged, so that setting it aside and starting
// a new one is the cure: not a database at all, a failed integrity check, or content SQLite
// refuses to read (a header naming a file format it does not know gives plain SQLITE_ERROR).
// Everything else (a full disk, permissions, a read-only file or file system, I/O errors,
// another process's lock, no memory) is the machine's state, not the file's, and the file must
// be kept for a later run.
inline bool SqliteFileIsDamaged(int rc) {
    rc &= 0xff;  // extended codes carry the primary code in their low byte
    return rc == SQLITE_NOTADB || rc == SQLITE_CORRUPT || rc == SQLITE_FORMAT || rc == SQLITE_ERROR;
}

// Runs "PRAGMA quick_check" and gives the call's result code. When the call itself succeeds,
// `verdict` is "ok" for a sound file, else the first problem the check found.
inline int SqliteQuickCheck(sqlite3* db, std::string& verdict) {
    verdict.clear();
    return sqlite3_exec(
        db, "PRAGMA quick_check",
        [](void* out, int, char** values, char**) {
            auto& v = *static_cast<std::string*>(out);
            if (v.empty() && values[0]) v = values[0];
            return 0;
        },
        &verdict, nullptr);
}

// Opens (creating it if need be) the database at `path` with `extraFlags`, runs `pragmas` before
// the journal settings, checks an existing file when `check` is set, and runs `schema`. Returns
// SQLITE_OK with `db` open, or an error code (SQLITE_CORRUPT for a failed check) with `db` closed
// and null and `reason` saying why.
inline int SqliteOpenDurable(const std::string& path, int extraFlags, std::initializer_list<const char*> pragmas,
                             bool check, const char* schema, sqlite3*& db, std::string& reason) {
    auto failed = [&](int code) {
        reason = db ? sqlite3_errmsg(db) : sqlite3_errstr(code);
        if (db) sqlite3_close_v2(db);
        db = nullptr;
        return code == SQLITE_OK ? SQLITE_ERROR : code;
    };
    int rc = sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | extraFlags, nullptr);
    if (rc != SQLITE_OK) return failed(rc);
    // SQLite falls back to reading a file it may not write; every write would then fail, one by
    // one, so say so now and let the owner keep its data elsewhere.
    if (sqlite3_db_readonly(db, "main") == 1) {
        sqlite3_close_v2(db);
        db = nullptr;
        reason = "the file may only be read";
        return SQLITE_READONLY;
    }
    sqlite3_extended_result_codes(db, 0);
    sqlite3_busy_timeout(db, 2000);
    for (const char* pragma : pragmas)
        if ((rc = sqlite3_exec(db, pragma, nullptr, nullptr, nullptr)) != SQLITE_OK) return failed(rc);
    for (const char* pragma : {"PRAGMA journal_mode = WAL", "PRAGMA synchronous = FULL"})
        if ((rc = sqlite3_exec(db, pragma, nullptr, nullptr, nullptr)) != SQLITE_OK) return failed(rc);
    if (check) {
        std::string verdict;
        if ((rc = SqliteQuickCheck(db, verdict)) != SQLITE_OK) return failed(rc);
        if (verdict != "ok") {
            sqlite3_close_v2(db);
            db = nullptr;
            reason = "integrity check failed: " + verdict;
            return SQLITE_CORRUPT;
        }
    }
    if ((rc = sqlite3_exec(db, schema, nullptr, nullptr, nullptr)) != SQLITE_OK) return failed(rc);
    return SQLITE_OK;
}

}  // namespace Platform
