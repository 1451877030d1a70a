/*
 * Gives components several kinds of field: numbers, text, references to objects and components, a
 * list of references and a shared asset. Each Reflect hands a visitor the field's name and the
 * member, so one template serves different visitor types.
 */
#pragma once
// Tiny component and asset types for the scene tests, registered once per test binary.
#include <string>
#include <vector>

#include "platform/core/BoundMethod.h"
#include "platform/core/World.h"
#include "platform/io/Assets.h"
#include "platform/scene/ComponentRegistry.h"
#include "platform/scene/Timeline.h"

namespace SceneTests {

struct Health : Platform::Component {
    int hp = 10;
    // Counts Heal calls, which leave hp alone; left out of Reflect, so visitors never see it.
    int healed = 0;
    void Heal() { ++healed; }
    template <class V>
    void Reflect(V& v) {
        v("hp", hp);
    }
};

struct Spinner : Platform::Component {
    float speed = 1.0f;
    std::string label;
    Platform::Ref<Platform::Transform> pivot;
    Platform::Ref<Platform::Object> buddy;
    Platform::Ref<Health> health;
    std::vector<Platform::Ref<Platform::Object>> friends;
    std::vector<std::string>* journal = nullptr;  // not a field: copies start without one
    void Created() override {
        if (journal) journal->push_back("Created");
    }
    template <class V>
    void Reflect(V& v) {
        v("speed", speed);
        v("label", label);
        v("pivot", pivot);
        v("buddy", buddy);
        v("health", health);
        v("friends", friends);
    }
};

struct FakeMesh {
    std::string text;
};

struct Meshy : Platform::Component {
    std::shared_ptr<FakeMesh> mesh;
    template <class V>
    void Reflect(V& v) {
        v("mesh", mesh);
    }
};

void RegisterTestTypes();

}  // namespace SceneTests

// Sits beside the type because it must be declared before anything instantiates the trait for
// FakeMesh.
template <>
struct Platform::IsAsset<SceneTests::FakeMesh> : std::true_type {};
