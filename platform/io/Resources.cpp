/*
 * Finds, checks and reads the JSON files behind Resources::Load and keeps the loaded objects in
 * one process-wide cache. Load asks Find first, then ReadFile, and hands the parsed object to
 * Store. The cache and the content root share one mutex, which is not held while a file is read or
 * parsed, so two threads may load the same asset at once and Store settles which object stays. The
 * mutex is not recursive: ContentRoot takes it, so neither it nor PathOf may be called with the
 * lock held.
 */
#include "platform/io/Resources.h"

#include <map>

#include "platform/core/Log.h"
#include "platform/io/ContentSearch.h"
#include "platform/io/Files.h"

namespace Platform {
namespace {

struct ResourceState {
    std::mutex mutex;
    std::string contentRoot;  // empty until set or first looked up
    // The type is part of the key, so one name loaded as two types gives two objects, and Load can
    // cast the void pointer back to T.
    std::map<std::pair<std::type_index, std::string>, std::shared_ptr<void>, std::less<>> cache;
};

ResourceState& State() {
    static ResourceState state;
    return state;
}

std::string FindContentRoot() {
    std::string found = ContentSearch::Find("", ContentSearch::ExecutableDirectory()).root;
    return found.empty() ? "content" : found;
}

// The name as it can be shown in a log line: control characters become '?'.
std::string Printable(std::string_view name) {
    std::string out(name);
    // The cast matters where char is signed: bytes from 0x80 up would be negative there and also
    // turn into '?'.
    for (char& c : out)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = '?';
    return out;
}

// An empty result means the name is accepted. The broad character test comes last so that slashes
// and ".." get their own messages; "a.b" passes, "a..b" does not.
std::string RefusalReason(std::string_view name) {
    if (name.empty()) return "the name is empty";
    if (name.find('/') != std::string_view::npos || name.find('\\') != std::string_view::npos)
        return "a resource name is not a path and may not contain '/' or '\\'";
    if (name.find("..") != std::string_view::npos) return "a resource name may not contain '..'";
    for (char c : name) {
        bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == ' ' ||
                  c == '_' || c == '.' || c == '-';
        if (!ok) return "a resource name may use only letters, digits, space, '_', '.' and '-'";
    }
    return {};
}

}  // namespace

// Trailing slashes go, but a lone "/" stays: "data//" becomes "data". An empty path makes the next
// ContentRoot call search again. Cached objects stay until ClearCache.
void Resources::SetContentRoot(std::string path) {
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    std::lock_guard lock(State().mutex);
    State().contentRoot = std::move(path);
}

std::string Resources::ContentRoot() {
    std::lock_guard lock(State().mutex);
    if (State().contentRoot.empty()) State().contentRoot = FindContentRoot();
    return State().contentRoot;
}

void Resources::ClearCache() {
    std::lock_guard lock(State().mutex);
    // Objects nobody else holds are destroyed here under the lock, so their destructors must not
    // call back into Resources.
    State().cache.clear();
}

bool Resources::IsValidName(std::string_view name) {
    return RefusalReason(name).empty();
}

std::string Resources::PathOf(std::string_view name) {
    return Files::Join(Files::Join(ContentRoot(), "Resources"), std::string(name) + ".json");
}

// `path` is set once the name passes, and `text` is meant for use only with Loaded. Load caches
// nothing for Missing or Refused, but for Unreadable it caches a default object, so that error is
// not logged on every Load.
Resources::FileState Resources::ReadFile(std::string_view name, std::string& path, std::string& text) {
    if (std::string reason = RefusalReason(name); !reason.empty()) {
        Log::Error("Resources: refused to load '" + Printable(name) + "': " + reason);
        return FileState::Refused;
    }
    path = PathOf(name);
    if (!Files::Exists(path)) {
        // A directory of that name is a content error; a missing file is an ordinary absence.
        if (Files::DirectoryExists(path)) {
            Log::Error("Resources: cannot load " + path + ": it is a directory");
            return FileState::Unreadable;
        }
        return FileState::Missing;
    }
    std::string error;
    if (!Files::ReadText(path, text, &error)) {
        Log::Error("Resources: " + error);
        return FileState::Unreadable;
    }
    return FileState::Loaded;
}

std::shared_ptr<void> Resources::Find(std::type_index type, std::string_view name) {
    std::lock_guard lock(State().mutex);
    auto& cache = State().cache;
    auto it = cache.find(std::make_pair(type, std::string(name)));
    return it == cache.end() ? nullptr : it->second;
}

std::shared_ptr<void> Resources::Store(std::type_index type, std::string_view name,
                                       std::shared_ptr<void> object) {
    std::lock_guard lock(State().mutex);
    // emplace leaves an existing entry alone, so a thread that comes second gets the first one's
    // object.
    auto [it, inserted] = State().cache.emplace(std::make_pair(type, std::string(name)), std::move(object));
    return it->second;
}

void Resources::ReportProblems(const std::string& path, const Json::ReadReport& report) {
    Log::Error("Resources: " + path + ": " + report.Summary());
}

}  // namespace Platform
