#pragma once
// How scene files spell links between their objects, and the codecs that read them.
//
//     "target": "#player"                 the object with "id": "player" (a Ref<Object>, a
//                                         Ref<Transform>, or the first component of the field's
//                                         type on that object)
//     "target": "#player/PlayerManager"   that object's component of that registered type
//
// Ids are local to their file: the objects of a prefab instance see the prefab's own ids, and
// the scene around it sees only the instance's root (by the id the scene gives it).
//
// A reference only means something inside a scene being read, so the codecs ask the
// SceneRefHook of the current thread to resolve it: the scene builder checks it against the
// blueprint, the instantiation puts the live target into the field.
#include <string>
#include <type_traits>
#include <typeindex>

#include "platform/core/BoundMethod.h"
#include "platform/core/Object.h"
#include "platform/core/Ref.h"
#include "platform/io/Json.h"

namespace Platform {

struct RefRequest {
    enum class Kind { Object, Transform, Component };
    Kind kind;
    std::type_index type;  // the field's target type
    std::string typeName;
    bool (*accepts)(const Component&);  // the component is a T

    template <class T>
    static RefRequest For() {
        if constexpr (std::is_same_v<T, Object>)
            return {Kind::Object, std::type_index(typeid(T)), "Object", nullptr};
        else if constexpr (std::is_same_v<T, Transform>)
            return {Kind::Transform, std::type_index(typeid(T)), "Transform", nullptr};
        else
            return {Kind::Component, std::type_index(typeid(T)), DemangledTypeName(typeid(T)),
                    [](const Component& c) {
                        if constexpr (std::is_same_v<T, Component>) {
                            (void)c;
                            return true;
                        } else {
                            return dynamic_cast<const T*>(&c) != nullptr;
                        }
                    }};
    }
};

class SceneRefHook {
public:
    virtual ~SceneRefHook() = default;
    // The target to store (an Object*, Transform* or Component* as the request's kind says), or
    // nullptr to leave the field empty. Problems are reported at the context's path.
    virtual void* Resolve(const std::string& text, const RefRequest& request, Json::ReadContext& context) = 0;
    // A bound operation: the target must offer the method.
    virtual void CheckMethod(const std::string& targetText, const std::string& method,
                             Json::ReadContext& context) = 0;

    static SceneRefHook* Current();
    class Scope {
    public:
        explicit Scope(SceneRefHook* hook);
        ~Scope();
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

    private:
        SceneRefHook* _previous;
    };
};

// "#id" or "#id/Type" split into its parts; false when the text is not a reference.
bool ParseReference(const std::string& text, std::string& id, std::string& type);

}  // namespace Platform

template <class T>
struct Platform::Json::JsonCodec<Platform::Ref<T>> {
    static void Write(nlohmann::ordered_json& out, const Ref<T>&) { out = nullptr; }
    static void Read(const nlohmann::json& in, Ref<T>& value, ReadContext& context) {
        if (in.is_null()) {
            value.Reset();
            return;
        }
        if (!in.is_string()) return context.TypeError("a reference \"#id\" or \"#id/Type\"", in);
        SceneRefHook* hook = SceneRefHook::Current();
        if (!hook) return context.Error("references can only be read inside a scene");
        void* target = hook->Resolve(in.get_ref<const std::string&>(), RefRequest::For<T>(), context);
        if (!target) return;
        if constexpr (std::is_same_v<T, Object> || std::is_same_v<T, Transform>)
            value.Reset(static_cast<T*>(target));
        else
            value.Reset(dynamic_cast<T*>(static_cast<Component*>(target)));
    }
};

// A bound call also checks that its target offers the operation.
template <>
struct Platform::Json::JsonCodec<Platform::MethodBinding> {
    static void Write(nlohmann::ordered_json& out, const MethodBinding& value) {
        out = nlohmann::ordered_json::object();
        out["target"] = nullptr;
        out["method"] = value.method;
    }
    static void Read(const nlohmann::json& in, MethodBinding& value, ReadContext& context);
};
