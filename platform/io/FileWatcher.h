#pragma once
// Tells which files under a folder changed since it last asked: written and closed, moved in
// (how most editors save), created or deleted, in the folder or any folder below it, new ones
// included. It never blocks: a frame asks once and goes on.
//
//     std::string error;
//     auto watcher = FileWatcher::Open("content", error);   // nullptr: error says why
//     for (const std::string& file : watcher->Changes()) …   // "scenes/Level01.json"
//
// Where the host has no way to watch files (the browser), Open says so and gives nullptr; the
// Linux host uses inotify (FileWatcherLinux.cpp).
#include <memory>
#include <string>
#include <vector>

namespace Platform {

class FileWatcher {
public:
    virtual ~FileWatcher() = default;

    static std::unique_ptr<FileWatcher> Open(const std::string& root, std::string& error);

    // Paths relative to the root, '/'-separated, each once, sorted; empty when nothing changed.
    virtual std::vector<std::string> Changes() = 0;
};

}  // namespace Platform
