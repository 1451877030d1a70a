// The two scene loaders behind one interface, the loader factory and the activator.
#include <stdexcept>

#include "platform/scene/Addressables.h"
#include "template/scenes/AddressablesSceneLoader.h"
#include "template/scenes/DefaultSceneLoader.h"
#include "template/scenes/SceneLoaderExtensions.h"
#include "tests/template/scenes/LevelLoadFixture.h"

namespace Tarnwell::Template::Tests {
namespace {

using Platform::SceneLoadOperation;

class SceneLoaders : public LevelLoadFixture {};

// A scene without objects, parsed from text, so a test can hand it to an operation itself and play
// the worker's part.
std::unique_ptr<Platform::SceneBlueprint> EmptyBlueprint() {
    return Platform::ReadSceneText(R"({"objects": []})", "scenes/Empty.json").blueprint;
}

// Drives a load operation by hand, without a scene file or the worker, to check each stage of the
// loader.
TEST_F(SceneLoaders, DefaultLoaderScalesProgressAndActivatesOnlyOnceLoaded) {
    auto op = std::make_shared<SceneLoadOperation>(*world, "Driven", "scenes/Driven.json");
    DefaultSceneLoader loader("Driven", op);
    EXPECT_TRUE(loader.IsValid());
    EXPECT_FALSE(op->AllowSceneActivation());  // held back from the start

    // The operation keeps loading within 0 to 0.9, so 0.5 shows as 0.45; the loader divides by 0.9
    // and gets 0.5 back.
    op->ReportProgress(0.5f);  // the scene manager shows 0.45
    EXPECT_FLOAT_EQ(op->Progress(), 0.45f);
    EXPECT_FLOAT_EQ(loader.Progress(), 0.5f);
    EXPECT_FALSE(loader.Loaded());
    loader.Activate();  // too early: not remembered
    EXPECT_FALSE(loader.Activated());

    // Preparing puts the operation at 0.9, which the loader shows as 1.0, and only now counts as
    // loaded.
    op->Prepare(EmptyBlueprint());  // 0.9
    EXPECT_FLOAT_EQ(loader.Progress(), 1.0f);
    EXPECT_TRUE(loader.Loaded());
    // A frame passes with the scene ready, yet nothing opens until the loader is asked.
    world->Tick(0.016f);
    EXPECT_FALSE(op->ActivationRequested());
    loader.Activate();
    EXPECT_TRUE(loader.Activated());
    EXPECT_TRUE(op->ActivationRequested());
    loader.Activate();  // no second request
    world->Tick(0.016f);
    EXPECT_EQ(world->ActiveScene().name, "Driven");
}

// A missing name or key is found in the constructor, which throws; a broken scene file is found
// only by the worker, so the error has to be read from Failure.
TEST_F(SceneLoaders, FailuresAtTheStartThrowAndFailuresLaterAreNeverLoaded) {
    try {
        DefaultSceneLoader loader("Nowhere");
        ADD_FAILURE() << "no error";
    } catch (const NullReferenceError& e) {
        EXPECT_STREQ(e.what(), "Can't load scene: Nowhere");
    }
    EXPECT_THROW(AddressablesSceneLoader("no-such-key"), Platform::ContentLoadError);

    WriteContent({{"g-bad", "Bad", 0, true, true}}, "", 1);
    AddressablesSceneLoader loader("g-bad");
    // Lets the worker finish and gives the failure a frame to reach the loader.
    Frame();
    EXPECT_FALSE(loader.Loaded());
    EXPECT_EQ(
        loader.Failure(),
        "Loading \"Bad\" failed: scenes/Bad.json: Bad.components[0]: unknown component type \"Nobody\"");
    // A failed load cannot be activated, so the request has no effect.
    loader.Activate();
    EXPECT_FALSE(loader.Activated());
}

// The factory takes the scene's name for method 0 and its guid for method 1; a null scene gives no
// loader.
TEST_F(SceneLoaders, FactoryFollowsTheLoadMethod) {
    EXPECT_EQ(GetSceneLoader(static_cast<const SceneDataBase*>(nullptr)), nullptr);
    SceneDataBase a("g-a", "A");
    auto byName = GetSceneLoader(&a);
    EXPECT_NE(dynamic_cast<DefaultSceneLoader*>(byName.get()), nullptr);
    EXPECT_EQ(byName->Target(), "A");

    WriteContent({{"g-a", "A"}}, "", 1);
    auto byKey = GetSceneLoader(&a);
    EXPECT_NE(dynamic_cast<AddressablesSceneLoader*>(byKey.get()), nullptr);
    EXPECT_EQ(byKey->Target(), "g-a");
    Frame();
    EXPECT_TRUE(byKey->Loaded());
    EXPECT_FLOAT_EQ(byKey->Progress(), 1.0f);

    WriteContent({{"g-a", "A"}}, "", 7);
    // Lets the earlier loads finish before counting begins, so that a count of 0 shows the unknown
    // method 7 was refused before any load started.
    Platform::SceneManager::WaitForWorker();
    int started = 0;
    auto counting = Platform::SceneManager::LoadStarted().Subscribe([&](std::string) { ++started; });
    EXPECT_THROW(GetSceneLoader(&a), std::out_of_range);
    EXPECT_EQ(started, 0);
}

// An activator is held unless constructed open, and activating it again leaves it open.
TEST(SceneActivatorTest, IsAOneShotPermission) {
    SceneActivator open(true), held;
    EXPECT_TRUE(open.Activated());
    open.Activate();
    EXPECT_TRUE(open.Activated());
    EXPECT_FALSE(held.Activated());
    held.Activate();
    EXPECT_TRUE(held.Activated());
}

}  // namespace
}  // namespace Tarnwell::Template::Tests
