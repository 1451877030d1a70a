// Background scene loads by name and by key: progress held at 0.9 until activation is allowed,
// the replacement at the end of a frame with survivors kept, and loads that fail.
#include <gtest/gtest.h>

#include <mutex>

#include "platform/io/Resources.h"
#include "platform/scene/Addressables.h"
#include "platform/scene/SceneManager.h"
#include "tests/platform/scene/SceneTestTypes.h"
#include "tests/support/TestSupport.h"

using namespace Platform;

namespace {

class SceneLoad : public ::testing::Test {
protected:
    void SetUp() override { Use("content"); }
    void TearDown() override {
        SceneManager::WaitForWorker();
        Resources::SetContentRoot(_oldRoot);
        SceneManager::Reload();
    }
    void Use(const std::string& root) {
        Resources::SetContentRoot(TestSupport::FixturePath("scene/" + root));
        SceneManager::Reload();
    }
    // Frames until the worker is done with everything queued, then one more.
    void Settle() {
        SceneManager::WaitForWorker();
        world.Tick(0.016f);
    }

    std::string _oldRoot = Resources::ContentRoot();
    World world;
};

}  // namespace

TEST_F(SceneLoad, HeldActivationWaitsAtNinetyPercentThenReplacesTheScenesKeepingSurvivors) {
    Object& survivor = world.CreateObject("Scene Loader");
    world.MarkSurvive(survivor);
    world.CreateObject("Old");

    auto op = SceneManager::LoadSceneAsync(world, "Main");
    ASSERT_NE(op, nullptr);
    op->SetAllowSceneActivation(false);
    Settle();
    for (int frame = 0; frame < 3; ++frame) {
        EXPECT_FLOAT_EQ(op->Progress(), 0.9f);
        EXPECT_FALSE(op->IsDone());
        EXPECT_NE(world.FindObject("Old"), nullptr);
        world.Tick(0.016f);
    }
    op->SetAllowSceneActivation(true);
    EXPECT_EQ(world.FindObject("Root"), nullptr);  // not before the end of the frame
    world.Tick(0.016f);
    EXPECT_TRUE(op->IsDone());
    EXPECT_FLOAT_EQ(op->Progress(), 1.0f);
    EXPECT_EQ(world.ActiveScene().name, "Main");
    EXPECT_NE(world.FindObject("Root"), nullptr);
    EXPECT_EQ(world.FindObject("Old"), nullptr);
    EXPECT_EQ(world.FindObject("Scene Loader"), &survivor);
}

TEST_F(SceneLoad, LoadsThatFinishInTheirFrameAreReadyOnReturnAndOpenAFrameLater) {
    SceneManager::SetLoadsFinishInTheirFrame(true);
    struct Restore {
        ~Restore() { SceneManager::SetLoadsFinishInTheirFrame(false); }
    } restore;
    world.CreateObject("Old");
    auto byName = SceneManager::LoadSceneAsync(world, "Main");
    ASSERT_NE(byName, nullptr);
    // No frame has run and nobody waited for the worker: the scene is already prepared.
    EXPECT_TRUE(byName->IsReady());
    EXPECT_FLOAT_EQ(byName->Progress(), 0.9f);
    // The caller still gets its say on activation (it may hold it back right after the call),
    // so the scene opens through the frame's queue: at the end of the next frame.
    world.Tick(0.016f);
    world.Tick(0.016f);
    EXPECT_TRUE(byName->IsDone());
    EXPECT_EQ(world.FindObject("Old"), nullptr);

    // A load by key held back is complete on return and still waits to be activated; a failing
    // load has failed on return.
    SceneLoadHandle byKey = Addressables::LoadSceneAsync(world, "k-second", LoadSceneMode::Single, false, 100);
    EXPECT_TRUE(byKey.IsDone());
    world.Tick(0.016f);
    EXPECT_EQ(world.ActiveScene().name, "Main");
    Use("broken");
    auto broken = SceneManager::LoadSceneAsync(world, "Inside");
    ASSERT_NE(broken, nullptr);
    EXPECT_TRUE(broken->Failed());
}

TEST_F(SceneLoad, NamesAndKeysThatAreNotListedAreRefused) {
    EXPECT_EQ(SceneManager::LoadSceneAsync(world, "scenes/Main.json"), nullptr);
    EXPECT_EQ(SceneManager::LoadSceneAsync(world, "Nowhere"), nullptr);
    SceneLoadHandle handle = Addressables::LoadSceneAsync(world, "scenes/Second.json");
    ASSERT_NE(handle.OperationException(), nullptr);
    EXPECT_TRUE(handle.IsDone());
    try {
        std::rethrow_exception(handle.OperationException());
    } catch (const ContentLoadError& e) {
        EXPECT_STREQ(e.what(), "No content with the key \"scenes/Second.json\" in the catalogue");
    }
}

TEST_F(SceneLoad, ContentLoadByKeyIsDoneAtFullPercentAndActivatesOnRequest) {
    world.CreateObject("Old");
    SceneLoadHandle handle =
        Addressables::LoadSceneAsync(world, "k-second", LoadSceneMode::Single, false, 100);
    EXPECT_EQ(handle.OperationException(), nullptr);
    Settle();
    EXPECT_TRUE(handle.IsDone());
    EXPECT_FLOAT_EQ(handle.PercentComplete(), 1.0f);
    ASSERT_TRUE(handle.Result().Valid());
    world.Tick(0.016f);
    EXPECT_NE(world.FindObject("Old"), nullptr);
    handle.Result().ActivateAsync();
    world.Tick(0.016f);
    EXPECT_EQ(world.ActiveScene().name, "Second");
    EXPECT_EQ(world.FindObject("Old"), nullptr);
}

TEST_F(SceneLoad, ALoadWhoseContentHasErrorsFailsAndNeverActivates) {
    Use("broken");
    world.CreateObject("Old");
    auto op = SceneManager::LoadSceneAsync(world, "Inside");
    ASSERT_NE(op, nullptr);
    Settle();
    world.Tick(0.016f);
    EXPECT_TRUE(op->Failed());
    EXPECT_FALSE(op->IsReady());
    EXPECT_EQ(op->Error(),
              "scenes/UnknownType.json: Track/Enemy (4).components[0]: unknown component type \"Spiner\"");
    EXPECT_NE(world.FindObject("Old"), nullptr);
    // The list entry pointing outside content/ was left out of the build list.
    EXPECT_EQ(SceneManager::LoadSceneAsync(world, "Outside"), nullptr);
}

TEST(Timeline, CallsBoundOperationsAtTheirTimesInOrderOnce) {
    World world;
    Object& object = world.CreateObject("T");
    auto& health = object.AddComponent<SceneTests::Health>();
    auto& timeline = object.AddComponent<Timeline>();
    timeline.entries = {{0.5f, {Ref<Component>(health), "Heal"}},
                        {0.1f, {Ref<Component>(health), "Heal"}},
                        {0.5f, {Ref<Component>(health), "Heal"}}};
    world.Tick(0.05f);  // first frame: starts playing and counts this frame
    EXPECT_EQ(health.healed, 0);
    world.Tick(0.1f);
    EXPECT_EQ(health.healed, 1);
    world.Tick(0.1f);
    EXPECT_EQ(health.healed, 1);
    world.SetMaximumDeltaTime(1.0f);
    world.Tick(0.3f);  // one long frame fires every entry it passed
    EXPECT_EQ(health.healed, 3);
    world.Tick(1.0f);
    EXPECT_EQ(health.healed, 3);
}

// A content check runs ahead of every load queued after it: the load waits for it, opens when
// it found nothing, and fails with its problems (never opening) when it found any, even a load
// of a scene that is itself sound. A later check replaces it.
TEST_F(SceneLoad, LoadsQueuedAfterAContentCheckWaitForItAndFailWithWhatItFound) {
    const ContentError problem{"scenes/Other.json", "Track", "", "", "broken"};
    SceneManager::SetLoadsFinishInTheirFrame(false);  // the load must not wait for the held check here
    for (const bool found : {false, true}) {
        SCOPED_TRACE(found ? "the check finds a problem" : "the check finds nothing");
        std::mutex gate;
        std::unique_lock hold(gate);  // the check cannot finish until this lets go
        auto check = SceneManager::CheckContentAsync([&] {
            std::lock_guard wait(gate);
            return found ? std::vector<ContentError>{problem} : std::vector<ContentError>{};
        });
        world.CreateObject("Old");
        auto op = SceneManager::LoadSceneAsync(world, "Main");
        ASSERT_NE(op, nullptr);
        for (int frame = 0; frame < 3; ++frame) world.Tick(0.016f);
        EXPECT_FALSE(check->IsDone());
        EXPECT_FALSE(op->IsReady());
        EXPECT_FALSE(op->Failed());
        hold.unlock();
        check->Wait();
        Settle();
        world.Tick(0.016f);
        EXPECT_EQ(check->Failed(), found);
        EXPECT_EQ(op->Failed(), found);
        EXPECT_EQ(op->IsDone(), !found);
        EXPECT_EQ(world.FindObject("Old") != nullptr, found);
        if (found) {
            EXPECT_EQ(check->Errors(), std::vector<ContentError>{problem});
            EXPECT_EQ(op->Error(), "scenes/Other.json: Track: broken");
        }
    }
    // A new check that finds nothing lets loads through again.
    SceneManager::CheckContentAsync([] { return std::vector<ContentError>{}; })->Wait();
    auto op = SceneManager::LoadSceneAsync(world, "Main");
    Settle();
    world.Tick(0.016f);
    EXPECT_TRUE(op->IsDone());
}
