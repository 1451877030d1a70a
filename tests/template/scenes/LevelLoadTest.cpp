// The level load sequencer: one surviving loader, one progress report per frame ending at 100,
// held activation, dropped concurrent requests, the loading-scene path, and failed loads.
#include <chrono>
#include <thread>

#include "platform/core/Log.h"
#include "template/scenes/AsyncSceneLoader.h"
#include "tests/template/scenes/LevelLoadFixture.h"

namespace Tarnwell::Template::Tests {
namespace {

class LevelLoad : public LevelLoadFixture {
protected:
    void SetUp() override {
        LevelLoadFixture::SetUp();
        _progress = SceneHandler::LoadingProgress().ProgressChanged().Subscribe(
            [this](int32_t p) { reports.push_back(p); });
        _event = SceneHandler::LevelLoadedAndActivated.Subscribe([this](std::shared_ptr<SceneData> scene) {
            Journal().push_back("event " + (scene ? scene->SceneName : std::string("none")) +
                                (world->SceneReplacementPending() ? " (activation requested)" : ""));
        });
    }
    void TearDown() override {
        _progress.Reset();
        _event.Reset();
        LevelLoadFixture::TearDown();
    }
    // Frames go on while the worker loads (a frame does not wait for it); gives up after a
    // generous while so a hung load fails the test instead of hanging it.
    bool Tick() {
        if (std::chrono::steady_clock::now() - _start > std::chrono::seconds(20)) return false;
        std::this_thread::sleep_for(std::chrono::microseconds(200));
        world->Tick(1.0f / 60.0f);
        return true;
    }
    // Frames until the event was raised; the number of frames, or -1.
    int RunUntilEvent() {
        _start = std::chrono::steady_clock::now();
        for (int frame = 1; Tick(); ++frame)
            for (const auto& line : Journal())
                if (line.rfind("event", 0) == 0) return frame;
        return -1;
    }
    void ExpectTheLoadingSceneToOpenFirst();
    int SceneLoaders() const {
        int n = 0;
        for (auto* o : world->Objects()) n += o->Name() == "Scene Loader";
        return n;
    }

    std::vector<int32_t> reports;
    Platform::Subscription _progress, _event;
    std::chrono::steady_clock::time_point _start = std::chrono::steady_clock::now();
};

TEST_F(LevelLoad, OneSurvivingLoaderReportsEachFrameAndRaisesTheEventBeforeTheSceneComesAlive) {
    SceneHandler::LoadLevel(false);
    AsyncSceneLoader* loader = SceneHandler::CurrentLoader();
    ASSERT_NE(loader, nullptr);
    int frames = RunUntilEvent();
    ASSERT_GT(frames, 0);
    // One report per frame, the first one frame after the start, each 0 to 100, the last 100.
    EXPECT_EQ(static_cast<int>(reports.size()), frames);
    for (size_t i = 0; i < reports.size(); ++i) {
        EXPECT_GE(reports[i], 0);
        EXPECT_LE(reports[i], 100);
        if (i > 0) {
            EXPECT_GE(reports[i], reports[i - 1]);
        }
    }
    EXPECT_EQ(reports.back(), 100);
    // The event follows the activation request at once; the scene's Created hooks come later.
    EXPECT_EQ(Journal(), (std::vector<std::string>{"event A (activation requested)", "Created A"}));
    EXPECT_EQ(Game::LevelData().SceneData()->SceneName, "A");
    EXPECT_EQ(world->ActiveScene().name, "A");

    Journal().clear();
    SceneHandler::LoadLevel(2, false);
    ASSERT_GT(RunUntilEvent(), 0);
    world->Tick(1.0f / 60.0f);
    EXPECT_EQ(SceneHandler::CurrentLoader(), loader);
    EXPECT_EQ(SceneLoaders(), 1);
    EXPECT_EQ(world->ActiveScene().name, "B");
    EXPECT_EQ(Game::LevelData().LevelNo(), 1);  // the number comes from the save, not the request
}

TEST_F(LevelLoad, HeldActivatorLoadsToHundredAndWaitsForPermission) {
    auto activator = std::make_shared<SceneActivator>();
    SceneHandler::LoadLevel(activator, false);
    Frames(5);
    EXPECT_EQ(reports.back(), 100);
    EXPECT_TRUE(Journal().empty());
    EXPECT_NE(world->ActiveScene().name, "A");
    activator->Activate();
    Frame();
    Frame();
    EXPECT_EQ(Journal(), (std::vector<std::string>{"event A (activation requested)", "Created A"}));
    EXPECT_EQ(world->ActiveScene().name, "A");
}

TEST_F(LevelLoad, ARequestWhileALoadRunsIsDropped) {
    std::vector<std::string> started;
    auto counting =
        Platform::SceneManager::LoadStarted().Subscribe([&](std::string name) { started.push_back(name); });
    SceneHandler::LoadLevel(1, false);
    SceneHandler::LoadLevel(2, false);
    ASSERT_GT(RunUntilEvent(), 0);
    Frames(3);
    EXPECT_EQ(started, std::vector<std::string>{"A"});
    EXPECT_EQ(Journal(), (std::vector<std::string>{"event A (activation requested)", "Created A"}));
}

// A level started through the loading scene from outside a frame, as a start straight into a
// level does: the level's load starts once the loading scene is activating, and however fast the
// worker is, the loading scene opens before the level is announced and opens.
void LevelLoad::ExpectTheLoadingSceneToOpenFirst() {
    std::vector<std::string> started;
    auto counting = Platform::SceneManager::LoadStarted().Subscribe([&](std::string name) {
        started.push_back(name + (world->SceneReplacementPending() ? " (loading scene activating)" : ""));
    });
    Platform::LogCapture log;
    SceneHandler::LoadLevel(1, true);
    std::vector<std::string> scenes;
    while (world->ActiveScene().name != "A" && Tick()) {
        if (scenes.empty() || scenes.back() != world->ActiveScene().name)
            scenes.push_back(world->ActiveScene().name);
    }
    EXPECT_EQ(log.Errors(), std::vector<std::string>{});
    EXPECT_EQ(started, (std::vector<std::string>{"Loading", "A (loading scene activating)"}));
    ASSERT_GE(scenes.size(), 2u);
    EXPECT_EQ(scenes[scenes.size() - 2], "Loading");
    EXPECT_EQ(scenes.back(), "A");
    EXPECT_EQ(Journal(),
              (std::vector<std::string>{"Created Loading", "event A (activation requested)", "Created A"}));
}

TEST_F(LevelLoad, WithTheLoadingSceneTheLevelLoadStartsOnlyOnceTheLoadingSceneIsActivating) {
    ExpectTheLoadingSceneToOpenFirst();
}

// As fixed-step runs load: every load is finished within the frame that asks for it.
TEST_F(LevelLoad, WithTheLoadingSceneALoadFinishedInItsFrameStillWaitsForTheLoadingScene) {
    const bool was = Platform::SceneManager::LoadsFinishInTheirFrame();
    Platform::SceneManager::SetLoadsFinishInTheirFrame(true);
    ExpectTheLoadingSceneToOpenFirst();
    Platform::SceneManager::SetLoadsFinishInTheirFrame(was);
}

TEST_F(LevelLoad, AFailedLoadWritesOneErrorLineAndFreesTheLoader) {
    struct Case {
        std::vector<SceneEntry> scenes;
        std::string loading;
        int method;
        bool withLoadingScreen;
        std::string error;
    } cases[] = {
        {{{"g-gone", "Gone", 0, false}},
         "",
         0,
         false,
         "Level 1 did not load (scene \"Gone\" (g-gone)): Can't load scene: Gone"},
        {{{"g-gone", "Gone", 0, false}},
         "",
         1,
         false,
         "Level 1 did not load (scene \"Gone\" (g-gone)): No content with the key \"g-gone\" in the "
         "catalogue"},
        {{{"g-bad", "Bad", 0, true, true}},
         "",
         0,
         false,
         "Level 1 did not load (scene \"Bad\" (g-bad)): scenes/Bad.json: Bad.components[0]: unknown "
         "component type \"Nobody\""},
        {{{"g-bad", "Bad", 0, true, true}},
         "",
         1,
         false,
         "Level 1 did not load (scene \"Bad\" (g-bad)): Loading \"Bad\" failed: scenes/Bad.json: "
         "Bad.components[0]: unknown "
         "component type \"Nobody\""},
        {{},
         "",
         0,
         false,
         "Level 1 did not load (no scene): Specified argument was out of the range of valid values."},
        {{{"g-a", "A"}},
         "",
         0,
         true,
         "Level 1 did not load (loading no scene): the scene catalogue names no loading scene"},
    };
    for (const Case& c : cases) {
        WriteContent(c.scenes, c.loading, c.method);
        Journal().clear();
        Platform::LogCapture log;
        SceneHandler::LoadLevel(c.withLoadingScreen);
        Frames(3);
        EXPECT_EQ(log.Errors(), std::vector<std::string>{c.error});
        EXPECT_TRUE(Journal().empty()) << c.error;
        ASSERT_FALSE(SceneHandler::CurrentLoader()->Busy()) << c.error;

        // The next request is served.
        WriteContent({{"g-a", "A"}}, "g-load", c.method);
        SceneHandler::LoadLevel(false);
        EXPECT_GT(RunUntilEvent(), 0) << c.error;
    }
}

}  // namespace
}  // namespace Tarnwell::Template::Tests
