#pragma once
// The component types a scene file may name, with their tuning fields.
//
//     struct Spinner : Platform::Component {
//         float speed = 90.0f;
//         Platform::Ref<Platform::Transform> pivot;
//         template <class V> void Reflect(V& v) { v("speed", speed); v("pivot", pivot); }
//     };
//     ComponentRegistry::Register<Spinner>("Spinner");
//
// A registered type is made by its default constructor, its fields are read one by one from a
// scene's "fields" object (a field the scene does not give keeps its default), and World::
// Instantiate copies it by its fields, with references into the copied hierarchy pointing into
// the copy (InstallCloner). A type whose fields only make sense together with the rest of the
// scene (a reference and values meant for its target) also declares CheckScene (see SceneCheck).
// Registration normally happens once at start-up; registering the same name for the same type
// again is harmless, for another type it throws.
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <typeindex>
#include <vector>

#include "platform/core/World.h"
#include "platform/io/Assets.h"
#include "platform/io/Json.h"
#include "platform/scene/SceneRefs.h"

namespace Platform {

using CloneMap = std::map<const Object*, Object*>;

// Finds the copy of a component or object while a hierarchy is being copied.
class CloneTargets {
public:
    virtual ~CloneTargets() = default;
    virtual Object* CopyOf(const Object& original) const = 0;
    virtual Component* CopyOf(const Component& original) const = 0;
};

namespace RegistryDetail {

// Reads one named field of a record.
struct FieldReader {
    std::string_view name;
    const nlohmann::json& in;
    Json::ReadContext& context;
    bool found = false;
    template <class F>
    void operator()(std::string_view field, F& value) {
        if (found || field != name) return;
        found = true;
        Json::JsonCodec<F>::Read(in, value, context);
    }
};

struct NameCollector {
    std::vector<std::string> names;
    template <class F>
    void operator()(std::string_view field, F&) {
        names.emplace_back(field);
    }
};

// Collects the addresses of every field, then assigns them in the same order to a second
// instance: the same Reflect visits the same fields in the same order.
struct AddressCollector {
    std::vector<const void*> addresses;
    template <class F>
    void operator()(std::string_view, F& value) {
        addresses.push_back(&value);
    }
};
struct FieldCopier {
    const std::vector<const void*>& from;
    size_t next = 0;
    template <class F>
    void operator()(std::string_view, F& value) {
        value = *static_cast<const F*>(from[next++]);
    }
};

// Points references at the copies of their targets (when the target was copied too).
template <class F>
void Remap(F& value, const CloneTargets& targets);

struct RefRemapper {
    const CloneTargets& targets;
    template <class F>
    void operator()(std::string_view, F& value) {
        Remap(value, targets);
    }
};

template <class T>
struct IsRef : std::false_type {};
template <class T>
struct IsRef<Ref<T>> : std::true_type {};
template <class T>
struct IsVector : std::false_type {};
template <class T>
struct IsVector<std::vector<T>> : std::true_type {};

template <class F>
void Remap(F& value, const CloneTargets& targets) {
    if constexpr (IsRef<F>::value) {
        auto* target = value.TryGet();
        if (!target) return;
        using T = std::remove_pointer_t<decltype(target)>;
        if constexpr (std::is_same_v<T, Object>) {
            if (Object* copy = targets.CopyOf(*target)) value.Reset(copy);
        } else {
            if (Component* copy = targets.CopyOf(static_cast<const Component&>(*target)))
                if (auto* typed = dynamic_cast<T*>(copy)) value.Reset(typed);
        }
    } else if constexpr (IsVector<F>::value) {
        for (auto& element : value) Remap(element, targets);
    } else if constexpr (Json::Record<F>) {
        RefRemapper remapper{targets};
        value.Reflect(remapper);
    }
}

}  // namespace RegistryDetail

struct ComponentType;

// What a component type may check, once every field of one of its components in a scene file is
// read, against the rest of that file: a type opts in with `void CheckScene(SceneCheck&) const`.
// What it reports is a content error like any other, found before anything is instantiated.
class SceneCheck {
public:
    virtual ~SceneCheck() = default;
    // The field's value as the file gives it (an instance's override wins), or nullptr.
    virtual const nlohmann::json* FieldValue(std::string_view field) const = 0;
    // The registered type of the component that a "#id/Type" reference in the field names, or
    // nullptr when the field holds no such reference that the file resolves (reading the field
    // has already reported why).
    virtual const ComponentType* ReferencedType(std::string_view field) const = 0;
    // Reports a problem at a path inside the component ("set.speed"), in the file that gave
    // the field the path starts with.
    virtual void Error(std::string fieldPath, std::string message) = 0;
};

namespace RegistryDetail {
template <class T>
concept ChecksScene = requires(const T& t, SceneCheck& check) {
    t.CheckScene(check);
};
}  // namespace RegistryDetail

struct ComponentType {
    std::string name;
    std::type_index type = std::type_index(typeid(void));
    std::vector<std::string> fields;  // in declared order
    std::function<std::unique_ptr<Component>()> create;
    // Reads one field; false when the type has no field of that name.
    std::function<bool(Component&, std::string_view field, const nlohmann::json&, Json::ReadContext&)>
        readField;
    // A fresh instance with the original's field values (references not yet remapped).
    std::function<std::unique_ptr<Component>(const Component&)> copyFields;
    std::function<void(Component&, const CloneTargets&)> remapReferences;
    // Checks a component read from a scene against the rest of its file (empty for most types).
    std::function<void(const Component&, SceneCheck&)> checkScene;

    bool HasField(std::string_view field) const;
};

class ComponentRegistry {
public:
    template <class T>
    static void Register(std::string name) {
        static_assert(std::is_base_of_v<Component, T> && !std::is_same_v<T, Transform>);
        static_assert(std::is_default_constructible_v<T>,
                      "scene components are made by their default constructor");
        auto entry = std::make_unique<ComponentType>();
        entry->name = std::move(name);
        entry->type = std::type_index(typeid(T));
        entry->create = [] { return std::make_unique<T>(); };
        if constexpr (Json::Record<T>) {
            T probe;
            RegistryDetail::NameCollector names;
            probe.Reflect(names);
            entry->fields = std::move(names.names);
            entry->readField = [](Component& c, std::string_view field, const nlohmann::json& in,
                                  Json::ReadContext& context) {
                RegistryDetail::FieldReader reader{field, in, context};
                static_cast<T&>(c).Reflect(reader);
                return reader.found;
            };
            entry->copyFields = [](const Component& original) -> std::unique_ptr<Component> {
                RegistryDetail::AddressCollector from;
                const_cast<T&>(static_cast<const T&>(original)).Reflect(from);
                auto copy = std::make_unique<T>();
                RegistryDetail::FieldCopier copier{from.addresses};
                copy->Reflect(copier);
                return copy;
            };
            entry->remapReferences = [](Component& c, const CloneTargets& targets) {
                RegistryDetail::RefRemapper remapper{targets};
                static_cast<T&>(c).Reflect(remapper);
            };
        } else {
            entry->readField = [](Component&, std::string_view, const nlohmann::json&, Json::ReadContext&) {
                return false;
            };
            entry->copyFields = [](const Component&) -> std::unique_ptr<Component> {
                return std::make_unique<T>();
            };
            entry->remapReferences = [](Component&, const CloneTargets&) {};
        }
        if constexpr (RegistryDetail::ChecksScene<T>)
            entry->checkScene = [](const Component& c, SceneCheck& check) {
                static_cast<const T&>(c).CheckScene(check);
            };
        Add(std::move(entry));
    }

    static const ComponentType* Find(std::string_view name);
    static const ComponentType* Find(std::type_index type);
    static const ComponentType* Of(const Component& component) {
        return Find(std::type_index(typeid(component)));
    }
    // Registered names, sorted.
    static std::vector<std::string> Names();

    // Lets World::Instantiate copy every registered type by its fields, with references that
    // point inside the copied hierarchy moved to the copies.
    static void InstallCloner(World& world);

private:
    static void Add(std::unique_ptr<ComponentType> entry);
};

}  // namespace Platform
