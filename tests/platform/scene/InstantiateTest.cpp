// World::Instantiate of registered types: fields copied, references inside the copy moved to the
// copy, references outside it kept, and the copies come alive with their own Created hooks.
#include <gtest/gtest.h>

#include "tests/platform/scene/SceneTestTypes.h"

using namespace Platform;
using SceneTests::Health;
using SceneTests::Spinner;

TEST(Instantiate, CopiesRegisteredComponentsWithReferencesRemappedIntoTheCopy) {
    World world;
    ComponentRegistry::InstallCloner(world);
    Object& outside = world.CreateObject("Outside");
    Object& root = world.CreateObject("Enemy");
    Object& arm = world.CreateObject("Arm", &root.GetTransform());
    auto& health = arm.AddComponent<Health>();
    health.hp = 7;
    // The root's component refers to a component that is copied after it.
    auto& spinner = root.AddComponent<Spinner>();
    spinner.speed = 3.0f;
    spinner.health.Reset(&health);
    spinner.pivot.Reset(&arm.GetTransform());
    spinner.buddy.Reset(&outside);
    spinner.friends = {Ref<Object>(root), Ref<Object>(outside)};
    spinner.SetEnabled(false);

    std::vector<std::string> journal;
    spinner.journal = &journal;
    Object& copy = world.Instantiate(root);
    auto* copied = copy.GetComponent<Spinner>();
    ASSERT_NE(copied, nullptr);
    ASSERT_NE(copied, &spinner);
    Object& copiedArm = copy.GetTransform().Find("Arm")->GetObject();
    EXPECT_FLOAT_EQ(copied->speed, 3.0f);
    EXPECT_FALSE(copied->IsEnabled());
    EXPECT_EQ(copied->health.TryGet(), copiedArm.GetComponent<Health>());
    EXPECT_EQ(copiedArm.GetComponent<Health>()->hp, 7);
    EXPECT_EQ(copied->pivot.TryGet(), &copiedArm.GetTransform());
    EXPECT_EQ(copied->buddy.TryGet(), &outside);
    EXPECT_EQ(copied->friends[0].TryGet(), &copy);
    EXPECT_EQ(copied->friends[1].TryGet(), &outside);
    // Only fields are copied: the copy is a fresh component that got its own Created.
    EXPECT_EQ(copied->journal, nullptr);

    // Copying the same original again gives another, independent copy.
    Object& again = world.Instantiate(root);
    EXPECT_NE(again.GetComponent<Spinner>(), copied);
    EXPECT_EQ(again.GetComponent<Spinner>()->friends[0].TryGet(), &again);
}
