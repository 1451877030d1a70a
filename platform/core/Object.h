#pragma once
#include <cstdint>
// A scene object: a name, a tag, an active flag, a layer, one Transform and a list of components.
// Objects are created and destroyed through their World; the world owns them.
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Transform.h"

namespace Platform {

class World;
struct Scene;

class Object final : public Living {
public:
    Object(World& world, Scene& scene, std::string name);
    ~Object() override;
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    const std::string& Name() const { return _name; }
    void SetName(std::string name) { _name = std::move(name); }
    // Names from the root down, joined by '/': how logs and content errors point at an object.
    std::string Path() const;

    const std::string& Tag() const { return _tag; }
    void SetTag(std::string tag);
    bool CompareTag(std::string_view tag) const { return _tag == tag; }

    int Layer() const { return _layer; }
    void SetLayer(int layer) { _layer = layer; }

    bool ActiveSelf() const { return _activeSelf; }
    bool ActiveInHierarchy() const { return _activeInHierarchy; }
    // Activating or deactivating calls Enabled / Disabled on the components whose state changes.
    void SetActive(bool active);

    Transform& GetTransform() { return *_transform; }
    const Transform& GetTransform() const { return *_transform; }
    World& GetWorld() const { return *_world; }
    Scene& GetScene() const { return *_scene; }
    bool IsDestroyPending() const { return _destroyPending; }

    template <class T, class... Args>
    T& AddComponent(Args&&... args) {
        static_assert(std::is_base_of_v<Component, T>);
        auto component = std::make_unique<T>(std::forward<Args>(args)...);
        T& ref = *component;
        Attach(std::move(component));
        return ref;
    }
    // Attaches an already made component (the scene loader uses this); returns it.
    Component& Attach(std::unique_ptr<Component> component);

    template <class T>
    T* GetComponent() const {
        for (auto& c : _components)
            if (auto* t = ComponentCast<T>(c.get()); t && !c->_destroyPending) return t;
        return nullptr;
    }
    template <class T>
    std::vector<T*> GetComponents() const {
        std::vector<T*> out;
        for (auto& c : _components)
            if (auto* t = ComponentCast<T>(c.get()); t && !c->_destroyPending) out.push_back(t);
        return out;
    }
    // This object first, then its ancestors.
    template <class T>
    T* GetComponentInParent() const {
        for (const Transform* t = _transform; t; t = t->Parent())
            if (T* c = t->GetObject().template GetComponent<T>()) return c;
        return nullptr;
    }
    // Depth first, this object first; inactive objects only when asked.
    template <class T>
    T* GetComponentInChildren(bool includeInactive = false) const {
        return FirstInChildren<T>(*this, includeInactive);
    }
    template <class T>
    std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const {
        std::vector<T*> out;
        CollectInChildren<T>(*this, includeInactive, out);
        return out;
    }
    // The same list into `out` (emptied first), for a caller that keeps one buffer across frames.
    template <class T>
    void GetComponentsInChildren(std::vector<T*>& out, bool includeInactive = false) const {
        out.clear();
        CollectInChildren<T>(*this, includeInactive, out);
    }

    const std::vector<std::unique_ptr<Component>>& Components() const { return _components; }

private:
    friend class World;
    friend class Component;
    friend class Transform;

    template <class T>
    static void CollectInChildren(const Object& o, bool includeInactive, std::vector<T*>& out) {
        if (!includeInactive && !o._activeInHierarchy) return;
        for (auto& c : o._components)
            if (auto* t = ComponentCast<T>(c.get()); t && !c->_destroyPending) out.push_back(t);
        for (Transform* child : o._transform->Children()) CollectInChildren<T>(child->GetObject(), includeInactive, out);
    }
    // The first of CollectInChildren's list, found without building the list: hooks look up a
    // label or a follower under an object every frame.
    template <class T>
    static T* FirstInChildren(const Object& o, bool includeInactive) {
        if (!includeInactive && !o._activeInHierarchy) return nullptr;
        for (auto& c : o._components)
            if (auto* t = ComponentCast<T>(c.get()); t && !c->_destroyPending) return t;
        for (Transform* child : o._transform->Children())
            if (T* t = FirstInChildren<T>(child->GetObject(), includeInactive)) return t;
        return nullptr;
    }
    void RefreshActiveInHierarchy(bool parentActive);

    World* _world;
    Scene* _scene;
    uint64_t _sequence = 0;  // creation order in its world: the order of the world's tag index
    std::string _name;
    std::string _tag = "Untagged";
    int _layer = 0;
    bool _activeSelf = true;
    bool _activeInHierarchy = true;
    bool _destroyPending = false;
    Transform* _transform = nullptr;
    std::vector<std::unique_ptr<Component>> _components;
};

}  // namespace Platform
