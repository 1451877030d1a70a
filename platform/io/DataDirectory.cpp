#include "platform/io/DataDirectory.h"

#include <SDL.h>

#include <mutex>

#include "platform/core/Log.h"
#include "platform/io/Files.h"
#include "platform/io/KeyValueStore.h"

namespace Platform {
namespace {

std::mutex g_mutex;
std::string g_path;  // empty: not chosen yet

std::string WithoutTrailingSeparators(std::string path) {
    while (path.size() > 1 && (path.back() == '/' || path.back() == '\\')) path.pop_back();
    return path;
}

void Create(const std::string& path) {
    std::string error;
    if (!Files::CreateDirectories(path, &error)) Log::Error("DataDirectory: " + error);
}

std::string DefaultPath() {
    if (char* pref = SDL_GetPrefPath("punchrun", "punchrun")) {
        std::string path = WithoutTrailingSeparators(pref);
        SDL_free(pref);
        return path;
    }
    std::string path = "punchrun-data";
    Log::Error(std::string("DataDirectory: no per-user data directory (") + SDL_GetError() + "); using '" +
               path + "' in the working directory");
    return path;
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
    if (changed) Prefs::Close();
}

std::string DataDirectory::Get() {
    std::lock_guard lock(g_mutex);
    if (g_path.empty()) {
        g_path = DefaultPath();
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

}  // namespace Platform
