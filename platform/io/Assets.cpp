/*
 * Turns a content path into a shared, cached asset. LoadRaw looks in the cache, picks the loader
 * registered for the type, resolves the path to a file inside the content root, decodes it and
 * stores the result together with its path, so that PathOf can later name the asset when a record
 * is written. Loaders, cache and paths live in one state behind a reader-writer lock, which is
 * released while files are resolved and decoded. Record reads come in through ReadPath, where a
 * hook installed on the current thread takes the place of the load.
 */
#include "platform/io/Assets.h"

#include <cxxabi.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <mutex>
#include <shared_mutex>
#include <unordered_map>

#include "platform/io/Files.h"
#include "platform/io/Resources.h"

namespace Platform {
namespace {

struct LoaderEntry {
    std::string typeName;
    Assets::RawLoader load;
};

// One mutex guards all three containers. The keys of paths are bare addresses, which stay
// meaningful because the cache holds a shared_ptr to the same objects; entries must therefore
// enter and leave both together.
struct AssetState {
    std::shared_mutex mutex;
    std::map<std::type_index, LoaderEntry> loaders;
    std::map<std::pair<std::type_index, std::string>, std::shared_ptr<void>, std::less<>> cache;
    std::unordered_map<const void*, std::string> paths;  // asset → content path, for writing records
};

// Built on first call, so a loader can be registered from another file's static initialiser
// whatever the initialisation order.
AssetState& State() {
    static AssetState state;
    return state;
}

// Per thread, so a hook installed for a read on one thread leaves loads on the others alone.
thread_local AssetReadHook* currentHook = nullptr;

// __cxa_demangle returns a malloc'd buffer, hence std::free as the deleter. When demangling fails
// the raw type name is used.
std::string Demangled(std::type_index type) {
    int status = 0;
    std::unique_ptr<char, void (*)(void*)> name(abi::__cxa_demangle(type.name(), nullptr, nullptr, &status),
                                                std::free);
    return status == 0 && name ? std::string(name.get()) : std::string(type.name());
}

}  // namespace

std::string Assets::PathProblem(std::string_view path) {
    if (path.empty()) return "the content path is empty";
    if (path.front() == '/') return "a content path is relative to content/ and may not start with '/'";
    if (path.find('\\') != std::string_view::npos) return "a content path uses '/', never '\\'";
    if (path.size() >= 2 && path[1] == ':') return "a content path may not name a drive";
    size_t start = 0;
    // The <= lets a trailing slash be seen as an empty last segment: for "meshes/" (size 7) the
    // second round starts at 7, finds nothing and refuses the path.
    while (start <= path.size()) {
        size_t end = path.find('/', start);
        if (end == std::string_view::npos) end = path.size();
        std::string_view segment = path.substr(start, end - start);
        if (segment.empty()) return "a content path may not have empty segments";
        if (segment == "..") return "a content path may not leave content/ with '..'";
        if (segment == ".") return "a content path may not contain '.' segments";
        // Without the cast, bytes from 0x80 up, as in UTF-8 names, would be negative where char is
        // signed and be refused as control characters.
        for (char c : segment)
            if (static_cast<unsigned char>(c) < 0x20)
                return "a content path may not contain control characters";
        start = end + 1;
    }
    return {};
}

namespace {

// The canonical form of a content root, by its absolute spelling. A scene read resolves hundreds
// of paths under the same root, and canonicalising it costs a readlink per component of the
// root's own path every time. A root is remembered only once it exists; one that is later
// replaced by a link elsewhere under the same name keeps the form it had.
std::filesystem::path CanonicalRoot(const std::string& contentRoot, std::error_code& ec) {
    namespace fs = std::filesystem;
    static std::mutex mutex;
    static std::unordered_map<std::string, fs::path> known;
    const fs::path absolute = fs::absolute(contentRoot, ec);
    if (ec) return {};
    {
        std::lock_guard lock(mutex);
        if (auto it = known.find(absolute.native()); it != known.end()) return it->second;
    }
    // Runs without the lock, so two threads may resolve the same root at once; emplace then keeps
    // the first result.
    fs::path root = fs::weakly_canonical(absolute, ec);
    if (ec) return {};
    if (fs::is_directory(root, ec)) {
        std::lock_guard lock(mutex);
        known.emplace(absolute.native(), root);
    }
    // The directory test can leave an error behind for a root that does not exist yet, which does
    // not count as a failure here.
    ec.clear();
    return root;
}

}  // namespace

std::string Assets::ResolveInside(const std::string& contentRoot, std::string_view contentPath,
                                  std::string& error) {
    error = PathProblem(contentPath);
    if (!error.empty()) return {};
    namespace fs = std::filesystem;
    std::error_code ec;
    // A failure here skips the loop below and is reported by the check after it.
    const fs::path root = CanonicalRoot(contentRoot, ec);
    // The path's own segments below the canonical root, one status each, as weakly_canonical
    // would take them: the spelling has no "." or ".." (checked above), so only a link can move
    // it, and from the first link on the rest is resolved in full.
    fs::path full = root;
    size_t start = 0;
    while (!ec && start <= contentPath.size()) {
        size_t end = contentPath.find('/', start);
        if (end == std::string_view::npos) end = contentPath.size();
        fs::path next = full / fs::path(std::string(contentPath.substr(start, end - start)));
        const fs::file_status status = fs::symlink_status(next, ec);
        // Tested before ec because a missing file may set ec as well, and a missing file is
        // acceptable here. For "a/b/c" with only a present, the walk stops at b and full becomes
        // root/a/b/c.
        if (status.type() == fs::file_type::not_found) {
            // Nothing further exists to follow: the rest is taken as spelt.
            ec.clear();
            full = next;
            if (end < contentPath.size()) full /= fs::path(std::string(contentPath.substr(end + 1)));
            break;
        }
        if (ec) break;
        if (fs::is_symlink(status)) {
            if (end < contentPath.size()) next /= fs::path(std::string(contentPath.substr(end + 1)));
            full = fs::weakly_canonical(next, ec);
            break;
        }
        full = std::move(next);
        start = end + 1;
    }
    if (ec) {
        error = "cannot resolve the content path: " + ec.message();
        return {};
    }
    // A link inside content/ may still point outside it.
    auto r = root.begin(), f = full.begin();
    // Compares whole components, not characters, so with the root /x/content a file under
    // /x/content2 does not pass as being inside.
    for (; r != root.end(); ++r, ++f)
        if (f == full.end() || *r != *f) {
            error = "the content path leads outside content/";
            return {};
        }
    return full.string();
}

// Registering a type again replaces its earlier loader; assets already cached stay as they are.
void Assets::RegisterRaw(std::type_index type, std::string typeName, RawLoader loader) {
    std::unique_lock lock(State().mutex);
    State().loaders[type] = LoaderEntry{std::move(typeName), std::move(loader)};
}

bool Assets::HasLoaderRaw(std::type_index type) {
    std::shared_lock lock(State().mutex);
    return State().loaders.count(type) > 0;
}

std::shared_ptr<void> Assets::LoadRaw(std::type_index type, std::string_view contentPath,
                                      std::string* error) {
    auto fail = [&](std::string text) -> std::shared_ptr<void> {
        if (error) *error = std::move(text);
        return nullptr;
    };
    // Copied out so that the loader runs with no lock held: a long decode does not block other
    // threads, and a loader that loads another asset does not lock the mutex a second time.
    LoaderEntry entry;
    {
        std::shared_lock lock(State().mutex);
        // A hit skips the path checks and the disk, since a path is stored only after it has
        // passed them and its file has been decoded.
        auto it = State().cache.find(std::make_pair(type, std::string(contentPath)));
        if (it != State().cache.end()) return it->second;
        auto loader = State().loaders.find(type);
        if (loader == State().loaders.end())
            return fail("no loader is registered for assets of type " + Demangled(type));
        entry = loader->second;
    }
    std::string problem;
    std::string full = ResolveInside(Resources::ContentRoot(), contentPath, problem);
    if (full.empty()) return fail(std::string(contentPath) + ": " + problem);
    // ResolveInside accepts a file that does not exist, so its absence has to be caught here.
    if (!Files::Exists(full)) return fail(std::string(contentPath) + ": missing asset");
    std::string decodeError;
    std::shared_ptr<void> asset = entry.load(full, decodeError);
    if (!asset)
        return fail(std::string(contentPath) + ": cannot load " + entry.typeName +
                    (decodeError.empty() ? std::string() : ": " + decodeError));
    std::unique_lock lock(State().mutex);
    // emplace never overwrites: if another thread stored this key during the decode, our copy is
    // dropped, its address is not recorded, and the stored asset is returned.
    auto [it, inserted] = State().cache.emplace(std::make_pair(type, std::string(contentPath)), asset);
    if (inserted) State().paths[asset.get()] = std::string(contentPath);
    return it->second;
}

// Both go under one lock: once an asset is freed, its address may be reused by another, and a
// leftover path entry would then name the wrong content.
void Assets::ClearCache() {
    std::unique_lock lock(State().mutex);
    State().cache.clear();
    State().paths.clear();
}

AssetReadHook* AssetReadHook::Current() {
    return currentHook;
}

// Remembers the hook it replaces, so scopes can nest. They must end in reverse order and on the
// thread that made them, as the destructor restores that thread's pointer.
AssetReadHook::Scope::Scope(AssetReadHook* hook) : _previous(currentHook) {
    currentHook = hook;
}
AssetReadHook::Scope::~Scope() {
    currentHook = _previous;
}

namespace AssetDetail {

// With a hook installed, the cache and loaders are not consulted here and reporting is left to the
// hook. Without one, LoadRaw's message is passed to the context.
std::shared_ptr<void> ReadPath(std::type_index type, const std::string& typeName, const std::string& path,
                               Json::ReadContext& context) {
    if (AssetReadHook* hook = AssetReadHook::Current()) return hook->Read(type, typeName, path, context);
    std::string error;
    auto asset = Assets::LoadRaw(type, path, &error);
    if (!asset) context.Error(error);
    return asset;
}

// An empty result makes the record codec write null for the field.
std::string PathOf(const void* asset) {
    std::shared_lock lock(State().mutex);
    auto it = State().paths.find(asset);
    return it == State().paths.end() ? std::string() : it->second;
}

}  // namespace AssetDetail
}  // namespace Platform
