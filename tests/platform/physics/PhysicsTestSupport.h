/*
 * Builds scenes in a few calls and records the contacts reported in them. A test makes objects
 * with Box, gives those that should move a Body, adds a ContactLog to whichever side it wants to
 * hear from, and runs the world with Frames. An object without a Body stays a static collider.
 */
#pragma once
// Small scenes for the physics tests: objects with a collider, a body, and a component that
// keeps every contact it is told about.
#include <glm/gtc/quaternion.hpp>
#include <string>
#include <vector>

#include "platform/core/Contact.h"
#include "platform/core/Object.h"
#include "platform/core/World.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/PhysicsSystem.h"
#include "platform/physics/Rigidbody.h"
#include "platform/physics/SphereCollider.h"

namespace PhysicsTest {

using namespace Platform;

constexpr float kDt = 1.0f / 60.0f;

class ContactLog : public Component {
public:
    struct Entry {
        std::string other;
        glm::vec3 otherPosition;
        std::vector<ContactPoint> points;
        int64_t frame;
    };
    // Grows for the life of the component and is never cleared, so tests compare running totals.
    std::vector<Entry> entries;
    void ContactBegan(const Contact& c) override {
        // The other object is looked up before its name is read, and the name is copied, so an
        // entry stays readable after that object is gone.
        entries.push_back({c.other.TryGet() ? c.other->Name() : "<dead>", c.otherPosition, c.points,
                           GetWorld().Time().frameCount});
    }
};

inline Object& Box(World& world, const std::string& name, glm::vec3 position,
                   glm::vec3 size = glm::vec3(1.0f), Transform* parent = nullptr) {
    Object& o = world.CreateObject(name, parent);
    o.GetTransform().SetPosition(position);
    o.AddComponent<BoxCollider>().size = size;
    return o;
}

inline Rigidbody& Body(Object& o, bool kinematic, float mass = 1.0f) {
    auto& b = o.AddComponent<Rigidbody>();
    b.isKinematic = kinematic;
    b.mass = mass;
    return b;
}

// Time passes only here, in fixed ticks: 60 frames are one second.
inline void Frames(World& world, int frames) {
    for (int i = 0; i < frames; ++i) world.Tick(kDt);
}

}  // namespace PhysicsTest
