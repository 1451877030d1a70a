// Scene files and prefabs: what a sound file builds, and where every kind of content error is
// reported, before anything is instantiated.
#include <gtest/gtest.h>

#include <filesystem>
#include <glm/gtc/epsilon.hpp>

#include "platform/io/Resources.h"
#include "platform/scene/SceneBlueprint.h"
#include "tests/platform/scene/SceneTestTypes.h"
#include "tests/support/TestSupport.h"

using namespace Platform;
using SceneTests::Health;
using SceneTests::Meshy;
using SceneTests::Spinner;

namespace {

// Sets the root for one read only. Assets::Load and InstantiatePrefab are given no options, so
// tests that use them set Resources::SetContentRoot to the same folder as well.
SceneReadOptions From(const std::string& root) {
    SceneReadOptions options;
    options.contentRoot = TestSupport::FixturePath("scene/" + root);
    return options;
}

// Matches the full path of names from the top, such as "Root/Enemy (1)/Arm"; the first match wins.
// Throwing on a miss lets callers bind a reference without a null check, and the test framework
// reports the exception as a failure.
Object& Find(World& world, const std::string& path) {
    for (Object* o : world.Objects())
        if (o->Path() == path) return *o;
    throw std::runtime_error("no object " + path);
}

// Each of the three components must differ by less than 0.0001. Rotated vectors need this margin,
// since a 90° turn leaves tiny remainders where the exact result is 0.
bool Near(const glm::vec3& a, const glm::vec3& b) {
    return glm::all(glm::epsilonEqual(a, b, 1e-4f));
}

}  // namespace

TEST(SceneFile, BuildsObjectsComponentsReferencesAndPrefabInstances) {
    Resources::SetContentRoot(TestSupport::FixturePath("scene/content"));
    SceneReadResult result = ReadScene("scenes/Main.json", From("content"));
    // Stops before the blueprint is used. The message is built only when the check fails, so
    // front() is not called on the empty list of a sound read.
    ASSERT_TRUE(result.Ok()) << ErrorTexts(result.errors).front();
    World world;
    result.blueprint->Instantiate(world);

    Object& root = Find(world, "Root");
    EXPECT_EQ(root.Tag(), "Player");
    EXPECT_EQ(root.Layer(), 3);
    EXPECT_TRUE(Near(root.GetTransform().LocalPosition(), {1, 2, 3}));
    EXPECT_TRUE(Near(root.GetTransform().LocalScale(), {2, 2, 2}));
    EXPECT_TRUE(Near(root.GetTransform().Forward(), {1, 0, 0}));  // 90° about Y turns +Z to +X
    // An inactive object is still listed by the world, and a reference to its transform still
    // resolves, as the pivot check shows.
    EXPECT_FALSE(Find(world, "Root/Hub").ActiveSelf());

    auto* spinner = root.GetComponent<Spinner>();
    ASSERT_NE(spinner, nullptr);
    EXPECT_FALSE(spinner->IsEnabled());
    EXPECT_FLOAT_EQ(spinner->speed, 2.5f);
    EXPECT_EQ(spinner->label, "spin");
    // The three kinds of reference end at different things: pivot at the transform of the Hub,
    // buddy at the object itself, health at a component of the enemy.
    EXPECT_EQ(spinner->pivot.TryGet(), &Find(world, "Root/Hub").GetTransform());
    EXPECT_EQ(spinner->buddy.TryGet(), &root);
    Object& enemy = Find(world, "Root/Enemy (1)");
    EXPECT_EQ(spinner->health.TryGet(), enemy.GetComponent<Health>());
    // The size is asserted first because the next line indexes the second element.
    ASSERT_EQ(spinner->friends.size(), 2u);
    EXPECT_EQ(spinner->friends[1].TryGet(), &enemy);

    // The instance renames the prefab's root, moves it, and overrides fields at two depths; the
    // prefab's own references stay inside the instance.
    EXPECT_EQ(enemy.Tag(), "Enemy");
    EXPECT_TRUE(Near(enemy.GetTransform().LocalPosition(), {0, 0, 5}));
    EXPECT_EQ(enemy.GetComponent<Health>()->hp, 99);
    // The path goes through the instance's new name, so finding the arm also proves that the
    // rename reached the paths of the children.
    auto* arm = Find(world, "Root/Enemy (1)/Arm").GetComponent<Spinner>();
    EXPECT_FLOAT_EQ(arm->speed, 7.0f);
    EXPECT_EQ(arm->buddy.TryGet(), &enemy);
    EXPECT_EQ(arm->health.TryGet(), enemy.GetComponent<Health>());
    // Fist has a Health of its own, and the 99 given to the root's Health must not spread to it.
    EXPECT_EQ(Find(world, "Root/Enemy (1)/Fist").GetComponent<Health>()->hp, 1);

    // Assets are decoded while reading and shared through the cache.
    auto* meshy = Find(world, "Props").GetComponent<Meshy>();
    ASSERT_NE(meshy->mesh, nullptr);
    EXPECT_EQ(meshy->mesh->text, "box");
    // This compares pointers, not contents: the scene and a direct load must hold the very same
    // mesh.
    EXPECT_EQ(meshy->mesh, Assets::Load<SceneTests::FakeMesh>("meshes/box.mesh"));
}

// One fixture file per kind of content error; each names file, object path, component and field.
TEST(SceneFile, EachKindOfContentErrorIsReportedWhereItIs) {
    // Most faults name the scene that was asked for, but the cycle names prefabs/loop_b.json,
    // where the reference that closes the loop is written. An unknown component type is located by
    // its index, components[0], as there is no valid type name to use.
    struct Case {
        const char* file;
        const char* error;
    } cases[] = {
        {"scenes/UnknownType.json",
         "scenes/UnknownType.json: Track/Enemy (4).components[0]: unknown component type \"Spiner\""},
        {"scenes/UnknownField.json", "scenes/UnknownField.json: Track/Enemy (4)/Spinner.sped: unknown field"},
        {"scenes/WrongType.json",
         "scenes/WrongType.json: Track/Enemy (4)/Spinner.speed: expected a number, found a string"},
        {"scenes/DanglingId.json",
         "scenes/DanglingId.json: Track/Enemy (4)/Spinner.pivot: dangling reference \"#hub\": no object has "
         "the id \"hub\""},
        {"scenes/MissingAsset.json",
         "scenes/MissingAsset.json: Props/Meshy.mesh: missing asset \"meshes/gone.mesh\""},
        {"scenes/MissingPrefab.json",
         "scenes/MissingPrefab.json: Track/Enemy (4).prefab: missing prefab \"prefabs/gone.json\""},
        {"scenes/PrefabCycle.json",
         "prefabs/loop_b.json: A/B/loop_a.prefab: prefab cycle: prefabs/loop_a.json → prefabs/loop_b.json → "
         "prefabs/loop_a.json"},
    };
    for (const Case& c : cases) {
        SceneReadResult result = ReadScene(c.file, From("broken"));
        // Comparing with a list of one also proves that a fault brings no follow-on errors with
        // it.
        EXPECT_EQ(ErrorTexts(result.errors), std::vector<std::string>{c.error}) << c.file;
        EXPECT_EQ(result.blueprint, nullptr) << c.file;
    }
}

// The expected order is part of the test. Mistakes in the structure come first, even those of
// later objects; then come the field values, which include references that can be judged only once
// all ids are known. Components follow their order in the text, while the fields of the Spinner
// come sorted by name: buddy, friends, health, pivot.
TEST(SceneFile, ReferenceAssetAndStructureMistakesAreAllFoundInOneRead) {
    // References go by id, not by name: the second object is called B but has the id "a", so "#b"
    // dangles. The duplicate id does not disturb the first one: "#a/Spinner" still finds the
    // Spinner on A, and the complaint is about its type. The prefab instance has no name of its
    // own here, so its error is filed under the prefab's name, Enemy.
    const char* text = R"({ "objects": [
        { "name": "A", "id": "a", "colour": "red", "layer": 40,
          "components": [ { "type": "Spinner", "fields": {
              "health": "#a/Spinner", "buddy": "#a/Health", "pivot": "a", "friends": ["#b", 3] } },
            { "type": "Meshy", "fields": { "mesh": "../secret.mesh" } },
            { "type": "Timeline", "fields": { "entries": [ { "time": 1, "call": { "target": "#a/Spinner", "method": "Heal" } } ] } } ] },
        { "name": "B", "id": "a" },
        { "prefab": "prefabs/enemy.json", "overrides": { "Nope/Health": { "hp": 1 } } } ] })";
    SceneReadResult result = ReadSceneText(text, "scenes/Mixed.json", From("content"));
    EXPECT_EQ(result.blueprint, nullptr);
    EXPECT_EQ(
        ErrorTexts(result.errors),
        (std::vector<std::string>{
            "scenes/Mixed.json: A.colour: unknown key",
            "scenes/Mixed.json: A.layer: a layer is an integer from 0 to 31",
            "scenes/Mixed.json: B.id: duplicate id \"a\"",
            "scenes/Mixed.json: Enemy.overrides.Nope/Health: matches no component of the prefab "
            "\"prefabs/enemy.json\"",
            "scenes/Mixed.json: A/Spinner.buddy: a reference to an object is written \"#a\"",
            "scenes/Mixed.json: A/Spinner.friends[0]: dangling reference \"#b\": no object has the id \"b\"",
            "scenes/Mixed.json: A/Spinner.friends[1]: expected a reference \"#id\" or \"#id/Type\", found an "
            "integer",
            "scenes/Mixed.json: A/Spinner.health: \"#a/Spinner\" is a Spinner, not a SceneTests::Health",
            "scenes/Mixed.json: A/Spinner.pivot: expected a reference \"#id\" or \"#id/Type\", found \"a\"",
            "scenes/Mixed.json: A/Meshy.mesh: \"../secret.mesh\": a content path may not leave content/ with "
            "'..'",
            "scenes/Mixed.json: A/Timeline.entries[0].call.target: no operation \"Heal\" on Spinner",
        }));
}

// A path is looked up on disk once a read, however often the scene names it: every place that
// names a bad one is still reported, each with its own path's problem, and a good one between
// them gives none.
TEST(SceneFile, EveryPlaceNamingABadAssetIsReportedWithItsOwnPathsProblem) {
    // Three paths appear in turn, twice over: a missing one, a good one and one that leaves
    // content/. A result remembered under the wrong path would give D, E or F another path's
    // answer.
    const char* text = R"({ "objects": [
        { "name": "A", "components": [ { "type": "Meshy", "fields": { "mesh": "meshes/gone.mesh" } } ] },
        { "name": "B", "components": [ { "type": "Meshy", "fields": { "mesh": "meshes/box.mesh" } } ] },
        { "name": "C", "components": [ { "type": "Meshy", "fields": { "mesh": "../secret.mesh" } } ] },
        { "name": "D", "components": [ { "type": "Meshy", "fields": { "mesh": "meshes/gone.mesh" } } ] },
        { "name": "E", "components": [ { "type": "Meshy", "fields": { "mesh": "meshes/box.mesh" } } ] },
        { "name": "F", "components": [ { "type": "Meshy", "fields": { "mesh": "../secret.mesh" } } ] } ] })";
    Resources::SetContentRoot(TestSupport::FixturePath("scene/content"));
    SceneReadResult result = ReadSceneText(text, "scenes/Twice.json", From("content"));
    // B and E are absent, and D and F repeat the texts of A and C with only the object's name
    // changed.
    EXPECT_EQ(ErrorTexts(result.errors),
              (std::vector<std::string>{
                  "scenes/Twice.json: A/Meshy.mesh: missing asset \"meshes/gone.mesh\"",
                  "scenes/Twice.json: C/Meshy.mesh: \"../secret.mesh\": a content path may not leave content/ "
                  "with '..'",
                  "scenes/Twice.json: D/Meshy.mesh: missing asset \"meshes/gone.mesh\"",
                  "scenes/Twice.json: F/Meshy.mesh: \"../secret.mesh\": a content path may not leave content/ "
                  "with '..'",
              }));
}

TEST(SceneFile, PrefabsAreCheckedOnTheirOwnAndMadeAtRunTime) {
    TestSupport::TempDir dir;
    std::filesystem::create_directories(dir.Path() / "prefabs");
    // inner.json is sound in itself, so the single error comes from the form of outer.json, whose
    // root is nothing but an instance.
    TestSupport::WriteFile(dir / "prefabs/outer.json", R"({ "prefab": "prefabs/inner.json" })");
    TestSupport::WriteFile(dir / "prefabs/inner.json", R"({ "name": "Inner" })");
    SceneReadOptions options;
    options.contentRoot = dir.Path().string();
    EXPECT_EQ(ErrorTexts(ReadPrefab("prefabs/outer.json", options).errors),
              std::vector<std::string>{"prefabs/outer.json: prefab: a prefab's root may not itself be a "
                                       "prefab instance; make it a child"});

    // InstantiatePrefab below takes only a world and a path, so it depends on this root, while
    // ReadPrefab gets its root through the options.
    Resources::SetContentRoot(TestSupport::FixturePath("scene/content"));
    EXPECT_TRUE(ReadPrefab("prefabs/enemy.json", From("content")).Ok());
    // The read starts at loop_a.json, goes on to loop_b.json and meets loop_a.json again, so the
    // message names loop_b.json although another file was asked for.
    EXPECT_EQ(ErrorTexts(ReadPrefab("prefabs/loop_a.json", From("broken")).errors),
              std::vector<std::string>{"prefabs/loop_b.json: A/B/loop_a.prefab: prefab cycle: "
                                       "prefabs/loop_a.json → prefabs/loop_b.json → prefabs/loop_a.json"});

    World world;
    // Two copies of one prefab carry the same ids in one world. The arm of the second must refer
    // to the second root; had ids been looked up across the world, it could have ended at the
    // first.
    Object* first = InstantiatePrefab(world, "prefabs/enemy.json");
    Object* second = InstantiatePrefab(world, "prefabs/enemy.json");
    // Both results are checked for null before the second is followed down to its arm.
    ASSERT_TRUE(first && second);
    auto* arm = second->GetTransform().Find("Arm")->GetObject().GetComponent<Spinner>();
    EXPECT_EQ(arm->buddy.TryGet(), second);
}
