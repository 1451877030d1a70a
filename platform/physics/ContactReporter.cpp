#include "platform/physics/ContactReporter.h"

#include <algorithm>

#include "platform/core/Object.h"
#include "platform/core/Transform.h"
#include "platform/core/World.h"

namespace Platform {

namespace {

bool Reportable(const ContactSide& s) {
    if (!s.colliderObject || s.colliderObject->IsDestroyPending()) return false;
    if (s.bodyObject && s.bodyObject->IsDestroyPending()) return false;
    return !s.collider || s.collider->IsActiveAndEnabled();
}

void Deliver(World& world, Object& object, const Contact& contact) {
    // By index: a hook may add components to its own object.
    const auto& components = object.Components();
    for (size_t i = 0; i < components.size(); ++i) {
        Component* c = components[i].get();
        if (!c->UsesHook(Hook::ContactBegan) || !c->IsActiveAndEnabled()) continue;
        world.Dispatch(*c, Hook::ContactBegan, [c, &contact] { c->ContactBegan(contact); });
    }
}

}  // namespace

void ContactReporter::Report(World& world) {
    // Group the manifolds of each pair; a stable order keeps the reports deterministic.
    std::stable_sort(_manifolds.begin(), _manifolds.end(),
                     [](const ManifoldContacts& x, const ManifoldContacts& y) { return x.key < y.key; });
    _next.clear();
    const ManifoldContacts* data = _manifolds.data();
    const size_t n = _manifolds.size();
    for (size_t i = 0; i < n;) {
        size_t j = i;
        bool close = false;
        for (; j < n && data[j].key == data[i].key; ++j)
            for (int k = 0; k < data[j].count; ++k)
                close = close || data[j].points[k].distance <= kTouchDistance;
        const uint64_t key = data[i].key;
        const bool was = std::binary_search(_touching.begin(), _touching.end(), key);
        if (was || close) {
            _next.push_back(key);
            if (!was) Dispatch(world, data + i, data + j);
        }
        i = j;
    }
    _touching.swap(_next);
    _manifolds.clear();
}

void ContactReporter::Dispatch(World& world, const ManifoldContacts* first, const ManifoldContacts* last) {
    const ContactSide a = first->a, b = first->b;
    if (!Reportable(a) || !Reportable(b)) return;
    Fill(_contact, a, b, true, first, last);
    Deliver(world, *a.colliderObject, _contact);
    if (a.bodyObject && a.bodyObject != a.colliderObject) Deliver(world, *a.bodyObject, _contact);
    Fill(_contact, b, a, false, first, last);
    Deliver(world, *b.colliderObject, _contact);
    if (b.bodyObject && b.bodyObject != b.colliderObject) Deliver(world, *b.bodyObject, _contact);
}

void ContactReporter::Fill(Contact& contact, const ContactSide& self, const ContactSide& other, bool selfIsA,
                           const ManifoldContacts* first, const ManifoldContacts* last) {
    Object* touched = other.bodyObject ? other.bodyObject : other.colliderObject;
    contact.other = Ref<Object>(touched);
    contact.otherPosition = touched->GetTransform().Position();
    contact.relativeVelocity = self.velocity - other.velocity;
    contact.points.clear();
    for (const ManifoldContacts* m = first; m != last; ++m)
        for (int k = 0; k < m->count; ++k) {
            const auto& p = m->points[k];
            ContactPoint& out = contact.points.emplace_back();
            out.point = (p.onA + p.onB) * 0.5f;
            out.normal = selfIsA ? p.normalOnB : -p.normalOnB;
            out.separation = p.distance;
        }
}

}  // namespace Platform
