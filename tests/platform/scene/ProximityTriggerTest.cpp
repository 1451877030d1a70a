// The proximity trigger: a watched object coming near writes field values into a target, once,
// through the same reflection the scene files use; bad values are content errors at load.
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/core/Log.h"
#include "platform/scene/ProximityTrigger.h"
#include "platform/scene/SceneBlueprint.h"
#include "tests/platform/scene/SceneTestTypes.h"
#include "tests/support/TestSupport.h"

using namespace Platform;
using SceneTests::Health;
using SceneTests::Spinner;

namespace {

const bool registered = (ComponentRegistry::Register<ProximityTrigger>("ProximityTrigger"), true);

// A gate 10 units down the way with a trigger that watches the runner; `trigger` is the
// trigger's fields (and "enabled" key, when given) spliced into the scene's text.
std::string GateScene(const std::string& trigger, const std::string& triggerEnabled = "true") {
    return R"({ "objects": [
        { "name": "Runner", "tag": "Runner" },
        { "name": "Bystander", "tag": "Other", "transform": { "position": [0, 0, 10] } },
        { "name": "Gate", "id": "gate", "transform": { "position": [0, 0, 10] },
          "components": [
            { "type": "Health", "fields": { "hp": 10 } },
            { "type": "Spinner", "fields": { "speed": 1 } },
            { "type": "ProximityTrigger", "enabled": )" +
           triggerEnabled + R"(, "fields": { )" + trigger + R"( } } ] },
        { "name": "Hidden", "id": "hidden", "active": false,
          "components": [ { "type": "Health", "enabled": false } ] } ] })";
}

const char* const SpinnerTrigger =
    R"("tag": "Runner", "radius": 3, "target": "#gate/Spinner", "set": { "speed": 4.5, "label": "open" })";

// Each load makes a fresh world.
class Trigger : public ::testing::Test {
protected:
    void Load(const std::string& text) {
        SceneReadResult result = ReadSceneText(text, "scenes/Gate.json");
        ASSERT_TRUE(result.Ok()) << ErrorTexts(result.errors).front();
        world.reset();
        world = std::make_unique<World>();
        result.blueprint->Instantiate(*world);
        for (Object* o : world->Objects()) {
            if (o->Name() == "Runner") runner = o;
            if (o->Name() == "Gate") gate = o;
            if (o->Name() == "Hidden") hidden = o;
        }
        trigger = gate->GetComponent<ProximityTrigger>();
    }
    void RunTo(float z) {
        runner->GetTransform().SetPosition({0, 0, z});
        world->Tick(1.0f / 60.0f);
    }
    std::unique_ptr<World> world;
    Object* runner = nullptr;
    Object* gate = nullptr;
    Object* hidden = nullptr;
    ProximityTrigger* trigger = nullptr;
};

TEST_F(Trigger, FiresOnceWhenTheWatchedObjectComesWithinTheRadius) {
    Load(GateScene(SpinnerTrigger));
    auto& spinner = *gate->GetComponent<Spinner>();
    // Far, just outside, and another tag standing right on the gate: nothing yet.
    for (float z : {0.0f, 6.9f}) {
        RunTo(z);
        EXPECT_FALSE(trigger->Fired()) << z;
        EXPECT_EQ(spinner.speed, 1.0f) << z;
    }
    RunTo(7.1f);
    EXPECT_TRUE(trigger->Fired());
    EXPECT_EQ(spinner.speed, 4.5f);
    EXPECT_EQ(spinner.label, "open");
    EXPECT_EQ(gate->GetComponent<Health>()->hp, 10);  // only the target is written

    // Once: leaving and coming back, even right through it, writes nothing again.
    spinner.speed = 2.0f;
    for (float z : {0.0f, 9.0f, 10.0f, 13.0f}) RunTo(z);
    EXPECT_EQ(spinner.speed, 2.0f);
}

// A switched-off trigger does not watch; switched on with the runner inside it fires in its
// next frame. A hidden runner is not near anything. A target that is hidden and switched off is
// written all the same; one destroyed in play is skipped without a word.
TEST_F(Trigger, SwitchedOffTriggersHiddenWatchersAndTargetsInAnyState) {
    Load(GateScene(R"("tag": "Runner", "radius": 3, "target": "#hidden/Health", "set": { "hp": 1 })",
                   "false"));
    RunTo(10.0f);
    RunTo(10.0f);
    EXPECT_FALSE(trigger->Fired());
    runner->SetActive(false);
    trigger->SetEnabled(true);
    RunTo(10.0f);
    EXPECT_FALSE(trigger->Fired());
    runner->SetActive(true);
    RunTo(10.0f);
    EXPECT_TRUE(trigger->Fired());
    EXPECT_EQ(hidden->GetComponent<Health>()->hp, 1);

    Load(GateScene(R"("tag": "Runner", "radius": 3, "target": "#gate/Health", "set": { "hp": 1 })"));
    world->Destroy(*gate->GetComponent<Health>());
    LogCapture log;
    RunTo(10.0f);
    EXPECT_TRUE(trigger->Fired());
    EXPECT_TRUE(log.Errors().empty()) << log.Errors().front();
}

// Every fault is found when the file is read, named by file, object, component and field.
TEST(TriggerContent, BadTriggersAreContentErrorsNamingFileAndField) {
    const std::string at = "scenes/Gate.json: Gate/ProximityTrigger.";
    struct Case {
        std::string fields;
        std::string error;
    } cases[] = {
        {R"("tag": "Runner", "target": "#gate/Health", "set": { "mana": 3 })",
         at + "set.mana: Health has no field \"mana\""},
        {R"("tag": "Runner", "target": "#gate/Health", "set": { "hp": "lots" })",
         at + "set.hp: expected an integer, found a string"},
        {R"("tag": "Runner", "target": "#gate/Spinner", "set": { "buddy": "#gate" })",
         at + "set.buddy: a trigger cannot set a reference: references link only while a scene is made"},
        {R"("tag": "Runner", "target": "#gate", "set": { "hp": 1 })",
         at + "target: name the component's type too: \"#gate/Type\""},
        {R"("tag": "Runner", "target": "#gate/Nope", "set": { "hp": 1 })",
         at + "target: unknown component type \"Nope\" in \"#gate/Nope\""},
        {R"("tag": "Runner", "target": "#gate/Meshy", "set": { "hp": 1 })",
         at + "target: dangling reference \"#gate/Meshy\": that object has no Meshy"},
        {R"("tag": "Runner", "set": { "hp": 1 })",
         at + "target: missing: the component to set, as \"#id/Type\""},
        {R"("target": "#gate/Health", "set": { "hp": 1 })",
         at + "tag: missing: the tag of the object to watch"},
        {R"("tag": "Runner", "radius": 0, "target": "#gate/Health", "set": { "hp": 1 })",
         at + "radius: must be more than 0"},
        {R"("tag": "Runner", "target": "#gate/Health", "set": 3)",
         at + "set: expected an object of field values, found an integer"},
        {R"("tag": "Runner", "target": "#gate/Health", "set": {})", at + "set: gives no field to set"},
        {R"("tag": "Runner", "target": "#gate/Health")", at + "set: missing: the field values to write"},
    };
    for (const Case& c : cases) {
        SceneReadResult result = ReadSceneText(GateScene(c.fields), "scenes/Gate.json");
        EXPECT_EQ(ErrorTexts(result.errors), std::vector<std::string>{c.error}) << c.fields;
        EXPECT_FALSE(result.blueprint);
    }
}

// A fault in a prefab's trigger names the prefab; one in an instance's override names the file
// the override is written in.
TEST(TriggerContent, TheFileNamedIsTheOneThatGaveTheValue) {
    TestSupport::TempDir content;
    std::filesystem::create_directories(content.Path() / "prefabs");
    TestSupport::WriteFile(content / "prefabs/Gate.json", R"({ "name": "Gate", "id": "self",
        "components": [ { "type": "Health" },
          { "type": "ProximityTrigger",
            "fields": { "tag": "Runner", "radius": 2, "target": "#self/Health", "set": { "hp": 5 } } } ] })");
    TestSupport::WriteFile(content / "prefabs/BadGate.json", R"({ "name": "BadGate", "id": "self",
        "components": [ { "type": "Health" },
          { "type": "ProximityTrigger",
            "fields": { "tag": "Runner", "target": "#self/Health", "set": { "hp": true } } } ] })");
    SceneReadOptions options;
    options.contentRoot = content.Path().string();
    struct Case {
        std::string instance;
        std::vector<std::string> errors;
    } cases[] = {
        {R"({ "prefab": "prefabs/Gate.json" })", {}},
        {R"({ "prefab": "prefabs/Gate.json", "name": "Second",
              "overrides": { "ProximityTrigger": { "set": { "hp": 1, "armour": 2 } } } })",
         {"scenes/Level.json: Second/ProximityTrigger.set.armour: Health has no field \"armour\""}},
        {R"({ "prefab": "prefabs/BadGate.json" })",
         {"prefabs/BadGate.json: BadGate/ProximityTrigger.set.hp: expected an integer, found a boolean"}},
    };
    for (const Case& c : cases) {
        SceneReadResult result =
            ReadSceneText(R"({ "objects": [ )" + c.instance + " ] }", "scenes/Level.json", options);
        EXPECT_EQ(ErrorTexts(result.errors), c.errors) << c.instance;
    }
}

}  // namespace
