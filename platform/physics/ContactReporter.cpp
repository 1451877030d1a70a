#include "platform/physics/ContactReporter.h"

#include <algorithm>
#include <iterator>

#include "platform/core/Object.h"
#include "platform/core/Transform.h"
#include "platform/core/World.h"

namespace Platform {

namespace {

bool Reportable(const ContactSide& s) {
    if (!s.colliderObject || s.colliderObject->IsDestroyPending() || !s.touched || !s.touched->Alive())
        return false;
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
    // Group the manifolds of each pair by sorting small (key, index) entries, not the manifolds;
    // ties keep the order they were gathered in (swept contacts first), so the reports are
    // deterministic.
    const size_t n = _manifolds.size();
    _order.resize(n);
    for (size_t i = 0; i < n; ++i) _order[i] = {_manifolds[i].key, static_cast<uint32_t>(i)};
    std::sort(_order.begin(), _order.end());
    _next.clear();
    _new.clear();
    bool swept = false;
    for (size_t i = 0; i < n;) {
        const uint64_t key = _order[i].first;
        size_t j = i;
        bool close = false;
        float time = 1.0f;
        for (; j < n && _order[j].first == key; ++j) {
            const ManifoldContacts& m = _manifolds[_order[j].second];
            for (int k = 0; k < m.count; ++k) close = close || m.points[k].distance <= kTouchDistance;
            time = std::min(time, m.time);
        }
        const bool was = std::binary_search(_touching.begin(), _touching.end(), key);
        if (was || close) {
            _next.push_back(key);
            if (!was) {
                _new.push_back({time, i, j});
                swept = swept || time < 1.0f;
            }
        }
        i = j;
    }
    if (!_unchanged.empty()) {
        // _next is in key order already: only the pairs kept so are sorted, then merged in (a
        // level's felled enemies lying still make most of them).
        _kept.clear();
        for (uint64_t key : _unchanged)
            if (std::binary_search(_touching.begin(), _touching.end(), key)) _kept.push_back(key);
        _unchanged.clear();
        if (!_kept.empty()) {
            std::sort(_kept.begin(), _kept.end());
            _merged.clear();
            std::merge(_next.begin(), _next.end(), _kept.begin(), _kept.end(), std::back_inserter(_merged));
            _merged.erase(std::unique(_merged.begin(), _merged.end()), _merged.end());
            _next.swap(_merged);
        }
    }
    // Already in key order; only a step with swept contacts needs them brought forward (by
    // time, then key order as before).
    if (swept)
        std::sort(_new.begin(), _new.end(), [](const Run& x, const Run& y) {
            return x.time != y.time ? x.time < y.time : x.begin < y.begin;
        });
    for (const Run& r : _new) {
        _runBegin = r.begin;
        _runEnd = r.end;
        Dispatch(world);
    }
    _touching.swap(_next);
    _manifolds.clear();
}

void ContactReporter::Dispatch(World& world) {
    const ManifoldContacts& front = _manifolds[_order[_runBegin].second];
    const ContactSide a = front.a, b = front.b;
    if (!Reportable(a) || !Reportable(b)) return;
    Contact& contact = _contact;
    contact.points.clear();
    for (size_t r = _runBegin; r < _runEnd; ++r) {
        const ManifoldContacts& m = _manifolds[_order[r].second];
        for (int k = 0; k < m.count; ++k) {
            const auto& p = m.points[k];
            ContactPoint& out = contact.points.emplace_back();
            out.point = p.point;
            out.normal = p.normalOnB;  // as A sees it: from B towards A
            out.separation = p.distance;
        }
    }
    Aim(contact, b, a);
    Deliver(world, *a.colliderObject, contact);
    if (a.bodyObject && a.bodyObject != a.colliderObject) Deliver(world, *a.bodyObject, contact);
    // The same points as B sees them.
    for (ContactPoint& p : contact.points) p.normal = -p.normal;
    Aim(contact, a, b);
    Deliver(world, *b.colliderObject, contact);
    if (b.bodyObject && b.bodyObject != b.colliderObject) Deliver(world, *b.bodyObject, contact);
}

void ContactReporter::Aim(Contact& contact, const ContactSide& other, const ContactSide& self) {
    contact.other = *other.touched;
    contact.otherPosition = other.touched->Raw()->GetTransform().Position();
    contact.relativeVelocity = self.velocity - other.velocity;
}

}  // namespace Platform
