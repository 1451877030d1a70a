// The playable's key-value store: the browser's localStorage, one item per key under
// "punchrun:<path>:<key>", without SQLite. Every value is also kept in memory, so a page whose
// storage is refused (a sandboxed ad frame, private browsing) plays on, after one error line.
#include <emscripten.h>

#include <map>
#include <mutex>

#include "platform/core/Log.h"
#include "platform/io/KeyValueStore.h"

namespace Platform {
namespace {

// 1 and the value in *out when stored, 0 when not, -1 when the storage cannot be read.
EM_JS(int, StoredInt, (const char* item, int* out), {
    try {
        const text = window.localStorage.getItem(UTF8ToString(item));
        // A missing item comes back as null and leaves *out unwritten, so a stored 0 and an absent
        // key stay distinct.
        if (text === null) return 0;
        // HEAP32 is indexed in 4-byte words, so byte address 1024 becomes index 256. The "| 0"
        // forces a 32-bit integer: text that is no number gives NaN and so 0, and "2147483648"
        // wraps to -2147483648.
        HEAP32[out >> 2] = parseInt(text, 10) | 0;
        return 1;
    } catch (e) {
        // Merely touching window.localStorage can throw when the page is denied storage, so that
        // access sits inside the try too.
        return -1;
    }
});
EM_JS(int, StoreInt, (const char* item, int value), {
    try {
        window.localStorage.setItem(UTF8ToString(item), String(value));
        return 1;
    } catch (e) {
        // setItem throws when the quota is full as well as when storage is denied; both count as a
        // refusal.
        return 0;
    }
});
// Removes one item, or with `prefix` set every item whose name starts with `item`.
EM_JS(int, RemoveStored, (const char* item, int prefix), {
    try {
        const name = UTF8ToString(item);
        const storage = window.localStorage;
        if (!prefix) {
            storage.removeItem(name);
            return 1;
        }
        // Names are gathered before anything is removed, because a removal shifts the indexes that
        // key(i) uses and the loop would skip items.
        const doomed = [];
        for (let i = 0; i < storage.length; i++)
            if (storage.key(i).startsWith(name)) doomed.push(storage.key(i));
        for (const key of doomed) storage.removeItem(key);
        return 1;
    } catch (e) {
        return 0;
    }
});

}  // namespace

struct KeyValueStore::Impl {
    mutable std::mutex mutex;
    std::string path;
    bool open = false;
    // Set by the first refusal and kept until the next Open; while it is set, the browser's
    // storage is left alone.
    bool inMemory = false;
    mutable std::map<std::string, std::int32_t, std::less<>> values;  // what this run knows

    // Path "prefs.db" and key "coins" give "punchrun:prefs.db:coins". An empty key gives the
    // prefix shared by the whole store.
    std::string Item(std::string_view key) const { return "punchrun:" + path + ":" + std::string(key); }

    void Refused(std::string_view what) {
        if (inMemory) return;
        inMemory = true;
        Log::Error("KeyValueStore: the browser refused to " + std::string(what) + " " + path +
                   "; keeping values in memory for this run");
    }

    // Memory answers first, then the browser, whose value is remembered for later calls. A miss is
    // not remembered, so it asks the browser again next time. The caller holds the mutex.
    bool Lookup(std::string_view key, std::int32_t& out) {
        if (auto it = values.find(key); it != values.end()) {
            out = it->second;
            return true;
        }
        // After a refusal, a key that this run has not yet read or set counts as absent.
        if (inMemory) return false;
        int value = 0;
        const int found = StoredInt(Item(key).c_str(), &value);
        if (found < 0) Refused("read");
        if (found <= 0) return false;
        values.emplace(std::string(key), value);
        out = value;
        return true;
    }
};

KeyValueStore::KeyValueStore() : _impl(std::make_unique<Impl>()) {}
KeyValueStore::KeyValueStore(const std::string& path) : KeyValueStore() { Open(path); }
KeyValueStore::~KeyValueStore() = default;
KeyValueStore::KeyValueStore(KeyValueStore&&) noexcept = default;
KeyValueStore& KeyValueStore::operator=(KeyValueStore&&) noexcept = default;

// Storage is not touched here, so a refusal shows up only at the first read or write that needs
// it.
bool KeyValueStore::Open(const std::string& path) {
    if (!_impl) _impl = std::make_unique<Impl>();
    std::lock_guard lock(_impl->mutex);
    _impl->path = path;
    _impl->open = true;
    _impl->inMemory = false;
    // Values cached for the previous path would otherwise answer for the new one.
    _impl->values.clear();
    return true;
}

void KeyValueStore::Close() {
    if (!_impl) return;
    std::lock_guard lock(_impl->mutex);
    _impl->open = false;
    _impl->path.clear();
    _impl->values.clear();
}

// Takes no lock itself, since SetInt locks the same non-recursive mutex. SetInt stands before "&&
// ok" so that later values are still stored after a failure.
bool KeyValueStore::SetInts(const Values& values) {
    bool ok = true;
    for (const auto& [key, value] : values) ok = SetInt(key, value) && ok;
    return ok;
}

bool KeyValueStore::Exists(const std::string&) {
    return true;
}

bool KeyValueStore::IsOpen() const {
    if (!_impl) return false;
    std::lock_guard lock(_impl->mutex);
    return _impl->open;
}

bool KeyValueStore::InMemory() const {
    if (!_impl) return false;
    std::lock_guard lock(_impl->mutex);
    return _impl->open && _impl->inMemory;
}

std::string KeyValueStore::Path() const {
    if (!_impl) return {};
    std::lock_guard lock(_impl->mutex);
    return _impl->path;
}

bool KeyValueStore::HasKey(std::string_view key) const {
    if (!_impl) return false;
    std::lock_guard lock(_impl->mutex);
    std::int32_t value = 0;
    return _impl->open && _impl->Lookup(key, value);
}

std::int32_t KeyValueStore::GetInt(std::string_view key, std::int32_t defaultValue) const {
    if (!_impl) return defaultValue;
    std::lock_guard lock(_impl->mutex);
    std::int32_t value = defaultValue;
    if (_impl->open && _impl->Lookup(key, value)) return value;
    return defaultValue;
}

bool KeyValueStore::SetInt(std::string_view key, std::int32_t value) {
    if (!_impl) return false;
    Impl& s = *_impl;
    std::lock_guard lock(s.mutex);
    if (!s.open) return false;
    // Memory is written first, so the value stays readable in this run even if the browser refuses
    // it; that case still returns true.
    s.values[std::string(key)] = value;
    if (!s.inMemory && !StoreInt(s.Item(key).c_str(), value)) s.Refused("store a value in");
    return true;
}

bool KeyValueStore::DeleteKey(std::string_view key) {
    if (!_impl) return false;
    Impl& s = *_impl;
    std::lock_guard lock(s.mutex);
    if (!s.open) return false;
    // A copy left in memory would keep answering for the deleted key.
    if (auto it = s.values.find(key); it != s.values.end()) s.values.erase(it);
    if (!s.inMemory && !RemoveStored(s.Item(key).c_str(), 0)) s.Refused("delete a value in");
    return true;
}

bool KeyValueStore::DeleteAll() {
    if (!_impl) return false;
    Impl& s = *_impl;
    std::lock_guard lock(s.mutex);
    if (!s.open) return false;
    s.values.clear();
    // The prefix ends in a colon, so clearing "prefs.db" spares the items of "prefs.db2".
    if (!s.inMemory && !RemoveStored(s.Item("").c_str(), 1)) s.Refused("delete the values in");
    return true;
}

}  // namespace Platform

