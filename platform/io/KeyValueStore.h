#pragma once
// A durable store of 32-bit integers by string key, on SQLite, and the process-wide Prefs
// facade over "prefs.db" in the data directory.
//
// Every write is durable when it returns (WAL journal, synchronous=FULL). The database is held
// with an exclusive lock while open (no per-read file locking; a second process using the same
// file waits up to two seconds, then keeps its values in memory). Statements are
// prepared once at open and reused, and keys are always bound as parameters, so reads during
// gameplay cost one indexed lookup and no parsing.
//
// A database file that is damaged (not a database, or failing its integrity check) is never
// deleted: it is moved aside to "<path>.corrupt-<UTC time, e.g. 20261223T034151Z>" (with its
// -wal/-shm companions), a new empty store is created in its place, and one error line names
// both files. A file that cannot be opened for any other reason (a full disk, a read-only file
// or file system, another process's lock) is left exactly as it is: the store then keeps its
// values in memory for this run, starting from what the file gives when read, after one error
// line. When even a new file cannot be created (read-only or missing directory), the store
// keeps its values in memory as well; the game goes on either way.
//
// A store may be used from several threads (calls are serialised).
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace Platform {

class KeyValueStore {
public:
    KeyValueStore();  // closed: reads give defaults, writes are dropped
    explicit KeyValueStore(const std::string& path);
    ~KeyValueStore();
    KeyValueStore(KeyValueStore&&) noexcept;
    KeyValueStore& operator=(KeyValueStore&&) noexcept;
    KeyValueStore(const KeyValueStore&) = delete;
    KeyValueStore& operator=(const KeyValueStore&) = delete;

    // Closes the current database, opens (creating, or recovering as above) the one at `path`.
    // False when the values can only be kept in memory.
    bool Open(const std::string& path);
    void Close();
    bool IsOpen() const;
    // True when the store is open but lives in memory only (its file could not be created).
    bool InMemory() const;
    // The path given to Open ("" when closed).
    std::string Path() const;

    bool HasKey(std::string_view key) const;
    // The value stored under `key`, or `defaultValue` when there is none.
    std::int32_t GetInt(std::string_view key, std::int32_t defaultValue = 0) const;
    // Stores the value durably. False (after an error line) when the database refused it.
    bool SetInt(std::string_view key, std::int32_t value);
    // Stores several values in one durable write (one sync where SetInt would make one each).
    // False (after an error line) when the database refused any of them.
    using Values = std::vector<std::pair<std::string_view, std::int32_t>>;
    bool SetInts(const Values& values);
    bool DeleteKey(std::string_view key);
    bool DeleteAll();

    // Whether a store has been made at `path` (the browser's store cannot tell cheaply and
    // says yes): opening one only to find it empty would create it, file, journal and syncs.
    static bool Exists(const std::string& path);

private:
    struct Impl;
    std::unique_ptr<Impl> _impl;
};

// The process-wide store "prefs.db" in DataDirectory::Get(), opened on first use.
class Prefs {
public:
    static bool HasKey(std::string_view key);
    static std::int32_t GetInt(std::string_view key, std::int32_t defaultValue = 0);
    static void SetInt(std::string_view key, std::int32_t value);
    static void SetInts(const KeyValueStore::Values& values);
    static void DeleteKey(std::string_view key);
    static void DeleteAll();

    // Closes the store and opens it again now, at the current data directory.
    static void Reopen();
    // Closes the store; the next use opens it again (DataDirectory::Set does this itself).
    static void Close();
    // The database path the store uses (or would open), "<data directory>/prefs.db".
    static std::string Path();
    // Whether the store is open or has been made (KeyValueStore::Exists); false on a first start.
    static bool Stored();
};

}  // namespace Platform
