/*
 * Keeps an object's tag, active state and components in step with its World. The component list
 * begins with the Transform made in the constructor, and Attach appends further components and
 * refuses a second Transform. Changes of the active state run down the Transform tree.
 */
#include "platform/core/Object.h"

#include "platform/core/World.h"

namespace Platform {

void Object::SetTag(std::string tag) {
    if (tag == _tag) return;
    std::string old = std::move(_tag);
    _tag = std::move(tag);
    if (_world) _world->Retagged(*this, old);
}

Object::Object(World& world, Scene& scene, std::string name) : _world(&world), _scene(&scene), _name(std::move(name)) {
    auto transform = std::make_unique<Transform>();
    transform->_object = this;
    transform->_createdDone = true;
    transform->_firstFrameDone = true;
    _transform = transform.get();
    _components.push_back(std::move(transform));
}

Object::~Object() {
    MarkDead();
    // All components are marked before member destruction frees the first of them.
    for (auto& c : _components) c->MarkDead();
}

std::string Object::Path() const {
    std::string path = _name;
    for (const Transform* t = _transform->Parent(); t; t = t->Parent()) path = t->GetObject().Name() + "/" + path;
    return path;
}

void Object::SetActive(bool active) {
    if (_activeSelf == active) return;
    _activeSelf = active;
    const Transform* parent = _transform->Parent();
    RefreshActiveInHierarchy(parent ? parent->GetObject()._activeInHierarchy : true);
}

void Object::RefreshActiveInHierarchy(bool parentActive) {
    bool now = parentActive && _activeSelf;
    // If this object's state stays the same, its children's input does too, so the walk stops
    // here; activating an object under an inactive parent ends this way.
    if (now == _activeInHierarchy) return;
    _activeInHierarchy = now;
    for (size_t i = 0; i < _components.size(); ++i) _world->RefreshEnabled(*_components[i]);
    for (size_t i = 0; i < _transform->Children().size(); ++i)
        _transform->Children()[i]->GetObject().RefreshActiveInHierarchy(now);
}

Component& Object::Attach(std::unique_ptr<Component> component) {
    if (dynamic_cast<Transform*>(component.get())) throw std::invalid_argument("an object has exactly one Transform");
    // The owner and the list entry are in place before the World hears of the component; ref stays
    // valid because only the pointer moves.
    component->_object = this;
    Component& ref = *component;
    _components.push_back(std::move(component));
    _world->ComponentAttached(ref);
    return ref;
}

}  // namespace Platform
