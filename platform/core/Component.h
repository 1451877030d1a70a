#pragma once
// Base class of every component. A component lives on one Object and overrides only the hooks
// it needs; the frame (World::Tick) calls them in a fixed order.
//
// Never call a base-class hook from an override: the base versions are empty and also tell the
// world that this component does not use that hook, so it stops calling it.
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <type_traits>
#include <typeinfo>

#include "platform/core/Ref.h"
#include "platform/core/Routine.h"
#include "platform/core/Time.h"

namespace Platform {

class Object;
class Transform;
class World;
class RenderTexture;
struct Contact;

enum class Hook : uint8_t {
    Created,
    Enabled,
    Disabled,
    FirstFrame,
    FrameStep,
    LateFrameStep,
    ContactBegan,
    ImageRendered,
    Routine,
    Count
};
const char* HookName(Hook hook);

class Component : public Living {
public:
    Component() = default;
    // A copy takes the fields and the enabled flag, never the frame's bookkeeping: it is a new
    // component that gets its own Created, Enabled and FirstFrame once attached.
    Component(const Component& other) : Living(other), _enabled(other._enabled), _unusedHooks(other._unusedHooks) {}
    Component& operator=(const Component&) = delete;
    ~Component() override;

    Object& GetObject() const { return *_object; }
    Transform& GetTransform() const;
    World& GetWorld() const;
    const FrameTime& Time() const;

    // The component's own switch; it runs only while enabled and its object is active in the hierarchy.
    bool IsEnabled() const { return _enabled; }
    void SetEnabled(bool enabled);
    bool IsActiveAndEnabled() const;

    // Type name for logs and scenes: the registered scene name when the scene module has one,
    // else the C++ type name.
    virtual std::string TypeName() const;

    // A copy of this component for World::Instantiate (fields only; the copy is not attached).
    // The default has none; the scene registry clones registered types by their fields.
    virtual std::unique_ptr<Component> Clone() const { return nullptr; }

    // Starts a routine on this component: it runs at once up to its first wait, then resumes in
    // frame step 7. It dies with the component.
    RoutineId StartRoutine(Routine routine);
    void StopRoutine(RoutineId id);
    void StopAllRoutines();

    // Hooks.
    virtual void Created() { Unused(Hook::Created); }
    virtual void Enabled() { Unused(Hook::Enabled); }
    virtual void Disabled() { Unused(Hook::Disabled); }
    virtual void FirstFrame() { Unused(Hook::FirstFrame); }
    virtual void FrameStep() { Unused(Hook::FrameStep); }
    virtual void LateFrameStep() { Unused(Hook::LateFrameStep); }
    virtual void ContactBegan(const Contact&) { Unused(Hook::ContactBegan); }
    virtual void ImageRendered(RenderTexture&, RenderTexture&) { Unused(Hook::ImageRendered); }

    bool UsesHook(Hook hook) const { return (_unusedHooks & (1u << static_cast<unsigned>(hook))) == 0; }

private:
    friend class Object;
    friend class World;

    void Unused(Hook hook) { _unusedHooks |= 1u << static_cast<unsigned>(hook); }

    Object* _object = nullptr;
    bool _enabled = true;
    bool _effectivelyEnabled = false;  // last state the Enabled/Disabled hooks announced
    bool _createdDone = false;
    bool _firstFrameDone = false;
    bool _destroyPending = false;
    uint32_t _unusedHooks = 0;
    uint32_t _reportedMissing = 0;  // hooks that already logged a missing reference
    uint64_t _order = 0;            // creation order; the frame calls components in this order
};

// One remembered cast: a dynamic type (null: an empty place) and where the T inside it sits
// (kNoCast: it has none).
struct RememberedCast {
    static constexpr std::ptrdiff_t kNoCast = PTRDIFF_MIN;
    const std::type_info* type = nullptr;
    std::ptrdiff_t offset = 0;
};
using RememberedCasts = std::array<RememberedCast, 32>;
// Gives `slot`, one of ComponentCast's per-thread pointers, a table owned by the calling thread
// and freed (the pointer emptied) when the thread ends; null once its tables are gone.
RememberedCasts* MakeRememberedCasts(RememberedCasts*& slot);

// dynamic_cast<T*>(c), remembered by c's dynamic type. A cast that fails walks the whole class
// hierarchy comparing type names (a strcmp for every base), and the UI's layout, the hooks and
// the built-in player ask objects for components by type every frame, mostly for types they do
// not have. For one dynamic type the answer never changes: the T inside it sits at the same
// offset from its Component in every object of that type (a Component base is unambiguous, or
// the component could not have been attached), or there is none. Each thread keeps a small table
// per T, so the scene worker building a level and the main thread never share one: 16 pairs of
// places, a type in either place of the pair its hash picks, so that two types asked for in
// turn that share a pair do not keep pushing each other out. A thread's table is made at its
// first cast, so that threads that never cast (the driver's, the mixer's) carry none.
template <class T>
T* ComponentCast(Component* c) {
    static_assert(std::is_base_of_v<Component, T>);
    if (!c) return nullptr;
    using Entry = RememberedCast;
    constexpr std::ptrdiff_t kNone = RememberedCast::kNoCast;
    static thread_local RememberedCasts* table = nullptr;
    if (!table && !MakeRememberedCasts(table)) return dynamic_cast<T*>(c);
    const std::type_info* type = &typeid(*c);
    // Type descriptors lie a few words apart: the top four bits of a multiplicative hash spread
    // them over the pairs.
    Entry* pair = &(*table)[((reinterpret_cast<std::uintptr_t>(type) * 0x9E3779B97F4A7C15ull) >> 60) * 2];
    const Entry* hit = pair[0].type == type ? &pair[0] : pair[1].type == type ? &pair[1] : nullptr;
    if (!hit) {
        T* t = dynamic_cast<T*>(c);
        pair[1] = pair[0];  // the newer of the two stays in front
        pair[0] = {type, t ? reinterpret_cast<const char*>(t) - reinterpret_cast<const char*>(c) : kNone};
        return t;
    }
    if (hit->offset == kNone) return nullptr;
    return reinterpret_cast<T*>(reinterpret_cast<char*>(c) + hit->offset);
}

}  // namespace Platform
