#pragma once
// One running game per data directory. Two copies writing the same Player.json take turns at
// overwriting each other's progress (the last writer wins, and the save can go backwards), so a
// run holds an exclusive lock on "<data directory>/.lock" for as long as it lives. The lock is
// the system's (flock): it goes with the process, however the process ends, so a crash never
// leaves a stale lock behind.
#include <string>

namespace Platform {

class DataDirectoryLock {
public:
    DataDirectoryLock() = default;
    ~DataDirectoryLock();
    DataDirectoryLock(const DataDirectoryLock&) = delete;
    DataDirectoryLock& operator=(const DataDirectoryLock&) = delete;

    // Takes the lock of `directory`, without waiting. False, with `error` saying why (another
    // copy of the game holds it, or the lock file cannot be made), when it cannot.
    bool Acquire(const std::string& directory, std::string& error);
    void Release();
    bool Held() const { return _fd >= 0; }

private:
    int _fd = -1;
};

}  // namespace Platform
