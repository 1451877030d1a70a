/*
 * Implements the parts of Component that need Object and World, mostly by forwarding through
 * _object, along with type names and the per-thread tables behind ComponentCast. A thread's first
 * cast to a type gets its table from MakeRememberedCasts, and later casts reach it through the
 * slot pointer. At thread exit the tables are freed and casts fall back to dynamic_cast.
 */
#include "platform/core/Component.h"

#include <cxxabi.h>

#include <memory>
#include <utility>
#include <vector>

#include "platform/core/Object.h"
#include "platform/core/World.h"

namespace Platform {

std::string DemangledTypeName(const std::type_info& type) {
    int status = 0;
    // __cxa_demangle returns a malloc'ed buffer, hence std::free as the deleter. If it fails, the
    // raw type name is returned instead.
    std::unique_ptr<char, void (*)(void*)> name(abi::__cxa_demangle(type.name(), nullptr, nullptr, &status), std::free);
    return status == 0 && name ? std::string(name.get()) : std::string(type.name());
}

const char* HookName(Hook hook) {
    switch (hook) {
        case Hook::Created: return "Created";
        case Hook::Enabled: return "Enabled";
        case Hook::Disabled: return "Disabled";
        case Hook::FirstFrame: return "FirstFrame";
        case Hook::FrameStep: return "FrameStep";
        case Hook::LateFrameStep: return "LateFrameStep";
        case Hook::ContactBegan: return "ContactBegan";
        case Hook::ImageRendered: return "ImageRendered";
        case Hook::Routine: return "Routine";
        case Hook::Count: break;
    }
    return "?";
}

namespace {

// The tables a thread made, freed with it; a cast after that (from another thread-local's
// destructor) is done without one.
thread_local bool t_castTablesGone = false;
struct RememberedCastTables {
    std::vector<std::pair<RememberedCasts**, std::unique_ptr<RememberedCasts>>> tables;
    ~RememberedCastTables() {
        // The slots outlive the tables they point to, so they are emptied here; a later cast then
        // sees null and asks MakeRememberedCasts, which refuses because of the flag.
        for (auto& [slot, table] : tables) *slot = nullptr;
        t_castTablesGone = true;
    }
};

}  // namespace

RememberedCasts* MakeRememberedCasts(RememberedCasts*& slot) {
    if (t_castTablesGone) return nullptr;
    thread_local RememberedCastTables owned;
    // Each table has its own allocation, so the pointers in the slots stay valid when the vector
    // grows.
    owned.tables.emplace_back(&slot, std::make_unique<RememberedCasts>());
    slot = owned.tables.back().second.get();
    return slot;
}

Component::~Component() = default;

// These accessors dereference _object, which is null until the component is attached, so a
// constructor must not call them.
Transform& Component::GetTransform() const { return _object->GetTransform(); }
World& Component::GetWorld() const { return _object->GetWorld(); }
const FrameTime& Component::Time() const { return _object->GetWorld().Time(); }

void Component::SetEnabled(bool enabled) {
    if (_enabled == enabled) return;
    // The flag changes before the world is told, since RefreshEnabled receives just the component.
    // On an unattached component only the flag changes.
    _enabled = enabled;
    if (_object) _object->GetWorld().RefreshEnabled(*this);
}

bool Component::IsActiveAndEnabled() const { return _enabled && _object && _object->ActiveInHierarchy(); }

std::string Component::TypeName() const {
    std::string name = DemangledTypeName(typeid(*this));
    // Cuts the namespace off: "Platform::CameraBrain" becomes "CameraBrain".
    size_t colon = name.rfind("::");
    return colon == std::string::npos ? name : name.substr(colon + 2);
}

// The routine is moved into the world, which is given this component as its owner; StopAllRoutines
// names the same owner.
RoutineId Component::StartRoutine(Routine routine) { return GetWorld().StartRoutine(*this, std::move(routine)); }
void Component::StopRoutine(RoutineId id) { GetWorld().StopRoutine(id); }
void Component::StopAllRoutines() { GetWorld().StopRoutines(*this); }

}  // namespace Platform
