// The Prefs facade: one process-wide KeyValueStore over "prefs.db" in the data directory,
// whichever store implementation the build links.
#include <memory>
#include <mutex>

#include "platform/io/DataDirectory.h"
#include "platform/io/Files.h"
#include "platform/io/KeyValueStore.h"

namespace Platform {

namespace {

// The mutex guards the pointer and each use of the store behind it, so the reference OpenedStore
// returns is good only while the lock is held.
struct PrefsState {
    std::mutex mutex;
    std::unique_ptr<KeyValueStore> store;
};

PrefsState& PrefsStateInstance() {
    static PrefsState state;
    return state;
}

// Call with the state's mutex held.
KeyValueStore& OpenedStore(PrefsState& state) {
    // Opened on first use, and a null store is the only trigger. If opening throws, the pointer
    // stays null and the next call tries again.
    if (!state.store) state.store = std::make_unique<KeyValueStore>(Prefs::Path());
    return *state.store;
}

}  // namespace

std::string Prefs::Path() {
    return Files::Join(DataDirectory::Get(), "prefs.db");
}

bool Prefs::HasKey(std::string_view key) {
    auto& state = PrefsStateInstance();
    std::lock_guard lock(state.mutex);
    return OpenedStore(state).HasKey(key);
}

std::int32_t Prefs::GetInt(std::string_view key, std::int32_t defaultValue) {
    auto& state = PrefsStateInstance();
    std::lock_guard lock(state.mutex);
    return OpenedStore(state).GetInt(key, defaultValue);
}

void Prefs::SetInt(std::string_view key, std::int32_t value) {
    auto& state = PrefsStateInstance();
    std::lock_guard lock(state.mutex);
    OpenedStore(state).SetInt(key, value);
}

void Prefs::SetInts(const KeyValueStore::Values& values) {
    auto& state = PrefsStateInstance();
    std::lock_guard lock(state.mutex);
    OpenedStore(state).SetInts(values);
}

void Prefs::DeleteKey(std::string_view key) {
    auto& state = PrefsStateInstance();
    std::lock_guard lock(state.mutex);
    OpenedStore(state).DeleteKey(key);
}

void Prefs::DeleteAll() {
    auto& state = PrefsStateInstance();
    std::lock_guard lock(state.mutex);
    OpenedStore(state).DeleteAll();
}

// The old store is destroyed before the new one is built, so the two never have the file open
// together. Without the reset, OpenedStore would just return the store it has. The path is worked
// out afresh, so a changed data directory takes effect here.
void Prefs::Reopen() {
    auto& state = PrefsStateInstance();
    std::lock_guard lock(state.mutex);
    state.store.reset();
    OpenedStore(state);
}

bool Prefs::Stored() {
    auto& state = PrefsStateInstance();
    std::lock_guard lock(state.mutex);
    // An open store answers at once; otherwise only the file is looked for, so asking does not
    // open the store.
    return state.store || KeyValueStore::Exists(Path());
}

// This does not shut Prefs for good: the next read or write opens the store again.
void Prefs::Close() {
    auto& state = PrefsStateInstance();
    std::lock_guard lock(state.mutex);
    state.store.reset();
}

}  // namespace Platform
