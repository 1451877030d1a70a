#pragma once
// Whole-file text reading and writing, path joining, and the crash-safe replace used for save
// files.
//
// Every call that can fail returns false and, when `error` is given, sets it to one sentence
// that names what failed and where (the path and the system's reason), ready for the log.
// Nothing here throws for a failing file system.
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace Platform {

class Files {
public:
    // True when `path` names an existing regular file (or a link to one).
    static bool Exists(std::string_view path);
    // True when `path` names an existing directory (or a link to one).
    static bool DirectoryExists(std::string_view path);

    // Reads the whole file as bytes into `out` (unchanged on failure).
    static bool ReadText(std::string_view path, std::string& out, std::string* error = nullptr);
    // The same, refusing anything longer than `maxBytes` (a device such as /dev/zero never ends).
    static bool ReadText(std::string_view path, std::string& out, std::string* error, size_t maxBytes);
    // Creates or truncates the file and writes `text`. Not crash-safe: use ReplaceAtomically
    // for anything a crash must not destroy.
    static bool WriteText(std::string_view path, std::string_view text, std::string* error = nullptr);

    // "a" + "b" → "a/b" with exactly one separator between them; an empty side gives the other;
    // an absolute `b` replaces `a` (as std::filesystem does).
    static std::string Join(std::string_view a, std::string_view b);
    // The directory part of `path` ("a/b/c.json" → "a/b", "c.json" → "", "/c" → "/").
    static std::string DirectoryOf(std::string_view path);
    // Creates the directory and its missing parents; true when it exists afterwards.
    static bool CreateDirectories(std::string_view path, std::string* error = nullptr);
    // Removes a file; true when it is gone afterwards (also when it never existed).
    static bool Remove(std::string_view path, std::string* error = nullptr);

    // Replaces the file at `path` with `text` so that a crash or power loss at any moment leaves
    // either the old content or the new one, never a mix: writes a temporary file in the same
    // directory, flushes it to disk, renames it over `path`, then flushes the directory.
    // On failure (missing or read-only directory, disk full, …) the old file is untouched and the
    // temporary file is removed. Temporary files left by a process that died mid-replace are
    // removed by the next replace of the same file.
    static bool ReplaceAtomically(std::string_view path, std::string_view text, std::string* error = nullptr);

    // Renames `path` to `newPath` without ever overwriting: fails when `newPath` exists.
    // Used to keep broken files (an unreadable save, a corrupt database) for inspection.
    static bool MoveAside(std::string_view path, std::string_view newPath, std::string* error = nullptr);
    // Moves `path` aside to "<path>.<tag>-<UTC time>" (e.g. "Player.json.corrupt-20261223T034151Z"),
    // adding "-1", "-2", … when that name is taken. Returns the new path, or "" on failure.
    static std::string MoveAsideStamped(std::string_view path, std::string_view tag,
                                        std::string* error = nullptr);

    // Test seam for ReplaceAtomically. The hook is called before each step with the step's name:
    // "create", "write", "sync", "close", "rename", "sync-directory". Returning an errno value
    // (e.g. ENOSPC, EACCES) makes that step fail as if the system had returned it; returning 0
    // lets the step run. A hook may also end the process (in a forked child) to act out a crash
    // at that point. Pass nullptr to remove it. Not for production code.
    using ReplaceFault = std::function<int(std::string_view step)>;
    static void SetReplaceFaultForTests(ReplaceFault fault);
    // Test seam for ReadText: called with the path before the file is opened; an errno value
    // makes the read fail as if the system had returned it (EACCES, EIO), 0 lets it run.
    using ReadFault = std::function<int(std::string_view path)>;
    static void SetReadFaultForTests(ReadFault fault);
};

}  // namespace Platform
