/*
 * Maps a component type and an operation name to a callable, in one mutex-guarded table for the
 * process. Registration fills the table, and a MethodBinding resolves its target and passes it to
 * MethodRegistry::Invoke, which looks up the target's dynamic type. An operation registered for a
 * base class is therefore not found on a derived one.
 */
#include "platform/core/BoundMethod.h"

#include <map>
#include <mutex>

#include "platform/core/Log.h"
#include "platform/core/Object.h"

namespace Platform {
namespace {
struct Key {
    std::type_index type;
    std::string name;
    bool operator<(const Key& o) const { return type != o.type ? type < o.type : name < o.name; }
};
std::map<Key, MethodRegistry::Fn>& Table() {
    // Built on first use, so registering during static initialisation works too.
    static std::map<Key, MethodRegistry::Fn> table;
    return table;
}
std::mutex& TableMutex() {
    static std::mutex m;
    return m;
}
}  // namespace

void MethodRegistry::RegisterRaw(std::type_index type, std::string name, Fn fn) {
    std::lock_guard lock(TableMutex());
    // Registering the same type and name again replaces the earlier callable.
    Table()[Key{type, std::move(name)}] = std::move(fn);
}

bool MethodRegistry::Has(std::type_index type, std::string_view name) {
    std::lock_guard lock(TableMutex());
    return Table().count(Key{type, std::string(name)}) > 0;
}

bool MethodRegistry::Has(const Component& target, std::string_view name) {
    return Has(std::type_index(typeid(target)), name);
}

bool MethodRegistry::Invoke(Component& target, std::string_view name) {
    // The callable is copied out and run after the lock is released; an operation that registers
    // or invokes another would otherwise deadlock on this non-recursive mutex.
    Fn fn;
    {
        std::lock_guard lock(TableMutex());
        auto it = Table().find(Key{std::type_index(typeid(target)), std::string(name)});
        if (it != Table().end()) fn = it->second;
    }
    if (!fn) {
        Log::Error("No operation '" + std::string(name) + "' on " + target.TypeName(), &target.GetObject());
        return false;
    }
    fn(target);
    return true;
}

bool MethodBinding::Invoke() const {
    Component* c = target.TryGet();
    if (!c) {
        Log::Error("Bound operation '" + method + "' has no target");
        return false;
    }
    return MethodRegistry::Invoke(*c, method);
}

}  // namespace Platform
