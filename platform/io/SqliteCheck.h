#pragma once
// The integrity check every SQLite file of the game runs when it is opened (the key-value store,
// the analytics queue): a damaged file is caught before it is trusted, and set aside by its owner.
#include <sqlite3.h>

#include <string>

namespace Platform {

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

}  // namespace Platform
