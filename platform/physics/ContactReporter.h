#pragma once
// Turns the touching pairs of one fixed step into ContactBegan calls.
//
// A pair of physics actors (one body, one static object or one trigger each) counts as touching
// when one of its contact points is within kTouchDistance, and it stays touching while the
// physics world keeps any contact point for it; ContactBegan goes to both sides once when it
// starts, and again only after the pair has been apart for a step. A side whose collider has
// been switched off, or whose object is being destroyed, by the time the pair's turn comes gets
// nothing, and neither does the side opposite it.
//
// The new pairs of a step take their turns in the order they began touching within it: what a
// fast body passed through on its way (swept contacts, at the fraction of its move where it
// first touched) comes first, nearest first, then the pairs found where the step left
// everything; ties go by the actors' ids, so the order repeats exactly from run to run.
#include <cstdint>
#include <utility>
#include <vector>

#include <glm/vec3.hpp>

#include "platform/core/Contact.h"

namespace Platform {

class Object;
class World;
class Component;

struct ContactSide {
    Object* colliderObject = nullptr;  // the object of the collider that touched
    Object* bodyObject = nullptr;      // the object of the body it belongs to, or nullptr (static)
    const Component* collider = nullptr;
    // What the other side is told it touched: the body's object, else the collider's. Held by the
    // caller for the length of the report, so telling it costs a reference copy, not a lookup.
    const Ref<Object>* touched = nullptr;
    glm::vec3 velocity{0.0f};
};

// One manifold of contact points between two actors (a pair of compound shapes has several).
struct ManifoldContacts {
    uint64_t key = 0;  // the actors' ids, smaller one in the high half
    ContactSide a, b;
    int count = 0;
    // How far into the step the pair touched: a swept contact's fraction of the mover's way
    // (0 to 1), or 1 for a contact found where the step ended.
    float time = 1.0f;
    struct Point {
        glm::vec3 point{0.0f};      // halfway between the two surfaces
        glm::vec3 normalOnB{0.0f};  // from B towards A
        float distance = 0.0f;
    } points[4];
};

class ContactReporter {
public:
    static constexpr float kTouchDistance = 0.001f;

    // The manifolds of this step, gathered by the caller. Cleared by Report.
    std::vector<ManifoldContacts>& Manifolds() { return _manifolds; }
    // A pair whose contact points are those of the last step (the physics world did not look at
    // it): touching still if it was, and never new. Its manifolds are not gathered. Cleared by
    // Report.
    void Unchanged(uint64_t key) { _unchanged.push_back(key); }

    // Works out this step's touching pairs and reports the new ones.
    void Report(World& world);

    // Forgets every touching pair (the next step reports them all as new, but for those it is
    // told are unchanged: they stay forgotten until their manifolds are gathered again).
    void Clear() { _touching.clear(); }
    size_t TouchingPairs() const { return _touching.size(); }

private:
    void Dispatch(World& world);  // the pair in _order[_runBegin, _runEnd)
    // Points the contact at `other`, as told to `self`.
    static void Aim(Contact& contact, const ContactSide& other, const ContactSide& self);

    std::vector<ManifoldContacts> _manifolds;
    std::vector<uint64_t> _touching;  // sorted
    std::vector<uint64_t> _next;
    std::vector<uint64_t> _unchanged;
    std::vector<uint64_t> _kept, _merged;  // reused by Report
    std::vector<std::pair<uint64_t, uint32_t>> _order;  // (key, manifold index), sorted
    struct Run {
        float time;
        size_t begin, end;  // in _order
    };
    std::vector<Run> _new;              // this step's new pairs, in the order they are reported
    size_t _runBegin = 0, _runEnd = 0;  // the pair being reported: _order[begin, end)
    Contact _contact;                   // reused so a report allocates nothing once warm
};

}  // namespace Platform
