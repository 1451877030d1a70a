/*
 * Decides once where the game's save lives and remembers the answer until Set or Reset changes it.
 * The first Get with no path chosen works out the per-user directory, moves an old save into it
 * and falls back to the old folder if that move fails. Set and Reset also close the Prefs store,
 * which would otherwise stay open on the previous directory. The move renames entry by entry and
 * undoes its work on failure, so a save is not split by a failed rename.
 */
#include "platform/io/DataDirectory.h"

#include <SDL.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <vector>

#include "platform/core/Log.h"
#include "platform/io/Files.h"
#include "platform/io/KeyValueStore.h"

namespace Platform {
namespace {

// Guards g_path and g_moveFault. It is not recursive, so code holding it must not call anything
// that takes it again, such as Get or InjectedMoveFault.
std::mutex g_mutex;
std::string g_path;  // empty: not chosen yet
DataDirectory::MoveFault g_moveFault;

// Stops at one character so that "/" survives.
std::string WithoutTrailingSeparators(std::string path) {
    while (path.size() > 1 && (path.back() == '/' || path.back() == '\\')) path.pop_back();
    return path;
}

// A failure is only logged; the path stays chosen and the caller goes on.
void Create(const std::string& path) {
    std::string error;
    if (!Files::CreateDirectories(path, &error)) Log::Error("DataDirectory: " + error);
}

// The platform's per-user directory for the game, with the game's name once (SDL with an empty
// organisation gives "$XDG_DATA_HOME/punchrun/"), an old save moved in first.
std::string PreferencePath() {
    // SDL takes XDG_DATA_HOME as it is, but the XDG rules ignore one that is not an absolute path
    // (an empty one would put the save in "/punchrun").
    const char* xdg = std::getenv("XDG_DATA_HOME");
    const char* home = std::getenv("HOME");
    if (xdg && xdg[0] != '/' && home && home[0] == '/') return Files::Join(home, ".local/share/punchrun");
    char* pref = SDL_GetPrefPath("", "punchrun");
    if (!pref) return {};
    std::string path = WithoutTrailingSeparators(pref);
    SDL_free(pref);
    return path;
}

std::string DefaultPath() {
    if (std::string path = PreferencePath(); !path.empty()) {
        const std::string old = DataDirectory::OldPlaceIn(path);
        // Only Failed keeps the old folder in use, since the save is still there. NothingToMove
        // covers a fresh install, so it uses the new path just as Moved does.
        if (DataDirectory::MoveOldSave(old, path) == DataDirectory::MoveResult::Failed) return old;
        return path;
    }
    std::string path = "punchrun-data";
    Log::Error(std::string("DataDirectory: no per-user data directory (") + SDL_GetError() + "); using '" +
               path + "' in the working directory");
    return path;
}

// Copies the function under the lock and calls it outside, so a fault that itself calls
// SetMoveFaultForTests does not deadlock.
int InjectedMoveFault(std::string_view entry) {
    DataDirectory::MoveFault fault;
    {
        std::lock_guard lock(g_mutex);
        fault = g_moveFault;
    }
    return fault ? fault(entry) : 0;
}

}  // namespace

void DataDirectory::Set(std::string path) {
    path = WithoutTrailingSeparators(std::move(path));
    bool changed;
    {
        std::lock_guard lock(g_mutex);
        changed = g_path != path;
        g_path = path;
    }
    Create(path);
    // Runs after the new path is stored and the lock released, so a store reopened from here on
    // finds the new directory. Setting the same path again leaves the store open.
    if (changed) Prefs::Close();
}

std::string DataDirectory::Get() {
    {
        std::lock_guard lock(g_mutex);
        if (!g_path.empty()) return g_path;
    }
    // Chosen outside the lock: the move logs, and the move's test seam takes the lock too.
    std::string path = DefaultPath();
    std::lock_guard lock(g_mutex);
    // Checked again because another thread may have called Set or finished its own Get meanwhile;
    // the path stored first wins and this one is dropped.
    if (g_path.empty()) {
        g_path = path;
        Create(g_path);
    }
    return g_path;
}

void DataDirectory::Reset() {
    {
        std::lock_guard lock(g_mutex);
        g_path.clear();
    }
    Prefs::Close();
}

std::string DataDirectory::OldPlaceIn(const std::string& directory) {
    return Files::Join(directory, "punchrun");
}

DataDirectory::MoveResult DataDirectory::MoveOldSave(const std::string& from, const std::string& to) {
    namespace fs = std::filesystem;
    std::error_code ec;
    if (!fs::is_directory(from, ec)) return MoveResult::NothingToMove;
    std::vector<std::string> entries;
    // The names are gathered before anything moves, because renaming entries during a directory
    // iteration leaves it unspecified which of them are still visited.
    for (const auto& entry : fs::directory_iterator(from, ec)) entries.push_back(entry.path().filename().string());
    if (ec) {
        Log::Error("DataDirectory: cannot read the old save folder " + from + ": " + ec.message() + "; using it as it is");
        return MoveResult::Failed;
    }
    // Directory order is unspecified; sorting makes the moves, and the calls to the test seam,
    // happen in a repeatable order.
    std::sort(entries.begin(), entries.end());
    std::string error;
    if (!Files::DirectoryExists(to) && !Files::CreateDirectories(to, &error)) {
        Log::Error("DataDirectory: cannot move the save from " + from + " to " + to + ": " + error +
                   "; using " + from + " as it is");
        return MoveResult::Failed;
    }

    // If the old folder holds A and B and the new one already has B, A ends up in moved, B in
    // kept, and the result is Moved.
    std::vector<std::string> moved, kept;
    for (const auto& name : entries) {
        const std::string source = Files::Join(from, name), target = Files::Join(to, name);
        // symlink_status does not follow links, so even a dangling link counts as taken. With the
        // old folder inside the new one, as OldPlaceIn places it, an entry itself named "punchrun"
        // meets the old folder at its target and is kept.
        if (fs::symlink_status(target, ec).type() != fs::file_type::not_found) {
            kept.push_back(name);
            continue;
        }
        error.clear();
        const int fault = InjectedMoveFault(name);
        const bool ok = fault == 0 ? Files::MoveAside(source, target, &error) : false;
        if (fault != 0) error = "cannot move '" + source + "' to '" + target + "': " + std::strerror(fault);
        if (!ok) {
            // Put back what went over: the old folder stays whole and the game goes on from it.
            for (const auto& back : moved) Files::MoveAside(Files::Join(to, back), Files::Join(from, back));
            Log::Error("DataDirectory: cannot move the save from " + from + " to " + to + ": " + error + "; using " +
                       from + " as it is");
            return MoveResult::Failed;
        }
        moved.push_back(name);
    }
    if (kept.empty()) {
        // remove deletes a directory only when it is empty; if something appeared there meanwhile,
        // the error is ignored and the folder stays.
        fs::remove(from, ec);
    } else {
        std::string names;
        for (const auto& k : kept) names += (names.empty() ? "" : ", ") + k;
        Log::Warning("DataDirectory: " + to + " already has " + names + "; the old one" + (kept.size() > 1 ? "s stay" : " stays") +
                     " in " + from);
    }
    // Reached with an empty old folder, or when every entry was already present in the new one.
    if (moved.empty()) return MoveResult::NothingToMove;
    Log::Info("DataDirectory: moved the save from " + from + " to " + to);
    return MoveResult::Moved;
}

void DataDirectory::SetMoveFaultForTests(MoveFault fault) {
    std::lock_guard lock(g_mutex);
    g_moveFault = std::move(fault);
}

}  // namespace Platform
