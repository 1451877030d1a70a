/*
 * Keeps one table of component types, found by name or by C++ type, and uses it to copy components
 * when a world clones a hierarchy. Add takes the lock exclusively and lookups share it; entries
 * are never removed, so the pointers that Find returns outlive the lock. The cloner looks up each
 * component's type here, copies its fields and then redirects its references to the new copies.
 */
#include "platform/scene/ComponentRegistry.h"

#include <algorithm>
#include <shared_mutex>
#include <stdexcept>
#include <unordered_map>

namespace Platform {
namespace {

// byName owns the entries and byType points at the same ones, so both must be filled together.
struct RegistryState {
    std::shared_mutex mutex;
    std::map<std::string, std::unique_ptr<ComponentType>, std::less<>> byName;
    std::map<std::type_index, const ComponentType*> byType;
};

RegistryState& State() {
    static RegistryState state;
    return state;
}

// World::Instantiate asks for one component copy at a time, but a reference may point at a
// component that is copied later. So the first request copies the whole hierarchy at once,
// remaps every reference, and hands the copies out one by one.
struct CloneSession final : CloneTargets {
    // `pending` owns the copies not yet handed out. `copies` keeps plain pointers to all of them,
    // so references still resolve after a copy has left `pending`.
    const CloneMap* map = nullptr;
    std::unordered_map<const Component*, std::unique_ptr<Component>> pending;
    std::unordered_map<const Component*, Component*> copies;

    Object* CopyOf(const Object& original) const override {
        auto it = map->find(&original);
        return it == map->end() ? nullptr : it->second;
    }
    Component* CopyOf(const Component& original) const override {
        // Transforms are not among `copies`; the copied object already has its own, so the
        // reference goes to that one.
        if (dynamic_cast<const Transform*>(&original)) {
            Object* copy = CopyOf(original.GetObject());
            return copy ? &copy->GetTransform() : nullptr;
        }
        auto it = copies.find(&original);
        return it == copies.end() ? nullptr : it->second;
    }

    void CopyAll(const CloneMap& hierarchy) {
        map = &hierarchy;
        pending.clear();
        copies.clear();
        std::vector<std::pair<const ComponentType*, Component*>> made;
        for (const auto& [original, copy] : hierarchy) {
            const auto& components = original->Components();
            // Starts at 1 to leave out the object's first component; references to transforms are
            // resolved through the copied object in CopyOf.
            for (size_t i = 1; i < components.size(); ++i) {
                const ComponentType* type = ComponentRegistry::Of(*components[i]);
                // A component of an unregistered type gets no copy, and references to it resolve
                // to nullptr.
                if (!type) continue;
                auto duplicate = type->copyFields(*components[i]);
                copies[components[i].get()] = duplicate.get();
                made.emplace_back(type, duplicate.get());
                pending[components[i].get()] = std::move(duplicate);
            }
        }
        // Runs only after every copy exists, because a reference may point at a component copied
        // later in the loop.
        for (auto& [type, component] : made) type->remapReferences(*component, *this);
    }
};

// One session per thread, so clones on different threads need no lock here.
thread_local CloneSession session;

}  // namespace

bool ComponentType::HasField(std::string_view field) const {
    return std::find(fields.begin(), fields.end(), field) != fields.end();
}

// Registering the same name and type again does nothing and drops the new entry. The same name for
// another type, or a second name for a type, throws before either map changes.
void ComponentRegistry::Add(std::unique_ptr<ComponentType> entry) {
    std::unique_lock lock(State().mutex);
    auto& state = State();
    if (auto it = state.byName.find(entry->name); it != state.byName.end()) {
        if (it->second->type == entry->type) return;
        throw std::logic_error("component type name '" + entry->name +
                               "' is already registered for another type");
    }
    if (state.byType.count(entry->type))
        throw std::logic_error("component type '" + entry->name + "' names a type already registered as '" +
                               state.byType[entry->type]->name + "'");
    // The pointer stays valid after the move below, since moving a unique_ptr does not move the
    // object it owns.
    state.byType[entry->type] = entry.get();
    std::string name = entry->name;
    state.byName.emplace(std::move(name), std::move(entry));
}

const ComponentType* ComponentRegistry::Find(std::string_view name) {
    std::shared_lock lock(State().mutex);
    auto it = State().byName.find(name);
    return it == State().byName.end() ? nullptr : it->second.get();
}

const ComponentType* ComponentRegistry::Find(std::type_index type) {
    std::shared_lock lock(State().mutex);
    auto it = State().byType.find(type);
    return it == State().byType.end() ? nullptr : it->second;
}

std::vector<std::string> ComponentRegistry::Names() {
    std::shared_lock lock(State().mutex);
    std::vector<std::string> out;
    for (const auto& [name, entry] : State().byName) out.push_back(name);
    return out;
}

void ComponentRegistry::InstallCloner(World& world) {
    world.SetCloner([](const Component& original, const CloneMap& map) -> std::unique_ptr<Component> {
        auto it = session.pending.find(&original);
        // Another map means another clone is under way, so leftovers of the previous one are
        // thrown away and the new hierarchy is copied.
        if (it == session.pending.end() || session.map != &map) {
            session.CopyAll(map);
            it = session.pending.find(&original);
            // Still absent after copying everything: the component was skipped, so the world gets
            // nullptr for it.
            if (it == session.pending.end()) return nullptr;
        }
        auto copy = std::move(it->second);
        // Each copy is handed out once, and the world owns it from here on.
        session.pending.erase(it);
        return copy;
    });
}

}  // namespace Platform
