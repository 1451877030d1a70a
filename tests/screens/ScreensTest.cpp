// The loading screen's bar and label, the splash hand-off, and the start of the game from the
// shipped content.
#include <chrono>
#include <thread>

#include "platform/scene/SceneManager.h"
#include "platform/scene/Timeline.h"
#include "platform/scene/ValidateContent.h"
#include "screens/LoadingScreen.h"
#include "screens/ScreenComponents.h"
#include "screens/SplashTimeline.h"
#include "template/scenes/SceneComponents.h"
#include "tests/template/scenes/LevelLoadFixture.h"

namespace Tarnwell::Template::Tests {
namespace {

// The screen components are registered before the inherited set-up runs, so their types are
// already known when the fixture builds its world.
class Screens : public LevelLoadFixture {
protected:
    void SetUp() override {
        RegisterScreenComponents();
        LevelLoadFixture::SetUp();
    }
    // Frames go on while the worker loads; a hung load ends the test instead of hanging it.
    template <class Done>
    bool RunUntil(Done done) {
        // The limit is 20 seconds of real time. A load that never finishes gives false here, which
        // the caller's EXPECT_TRUE turns into a failure.
        auto start = std::chrono::steady_clock::now();
        // The condition is tested before the first tick, so one that already holds returns true
        // without running a frame.
        while (!done()) {
            if (std::chrono::steady_clock::now() - start > std::chrono::seconds(20)) return false;
            // The short sleep leaves the worker thread time to run; each tick still advances the
            // world by a full 1/60 second, whatever time really passed.
            std::this_thread::sleep_for(std::chrono::microseconds(200));
            world->Tick(1.0f / 60.0f);
        }
        return true;
    }
};

TEST_F(Screens, LoadingScreenShowsEachReportWhileEnabled) {
    Platform::Object& ui = world->CreateObject("Loading UI");
    auto& slider = ui.AddComponent<Platform::Slider>();
    auto& label = ui.AddComponent<Platform::Text>();
    auto& screen = ui.AddComponent<LoadingScreen>();
    screen.slider.Reset(&slider);
    screen.text.Reset(&label);
    struct Case {
        std::string prefix;
        int32_t progress;
        float value;
        std::string text;
    } cases[] = {{"Loading...", 0, 0.0f, "Loading...0%"},
                 {"Loading...", 57, 0.57f, "Loading...57%"},
                 {"Loading...", 100, 1.0f, "Loading...100%"},
                 {"", 42, 0.42f, "42%"}};
    // Reports are whole percentages while the slider takes a fraction: 57 gives 0.57 on the bar
    // and the prefix followed by "57%" on the label. An empty prefix leaves the bare "42%".
    for (const Case& c : cases) {
        screen.loadingText = c.prefix;
        SceneHandler::LoadingProgress().Report(c.progress);
        world->Tick(1.0f / 60.0f);
        EXPECT_FLOAT_EQ(slider.Value(), c.value);
        EXPECT_EQ(label.text, c.text);
    }
    // The last case left "42%" on the label. Once disabled, the screen must ignore the report of 7
    // and leave that text standing.
    screen.SetEnabled(false);
    SceneHandler::LoadingProgress().Report(7);
    world->Tick(1.0f / 60.0f);
    EXPECT_EQ(label.text, "42%");
}

TEST_F(Screens, SplashActivationBeforeTheLevelIsReadySwitchesOnceItIs) {
    auto& splash = world->CreateObject("Splash").AddComponent<SplashTimeline>();
    splash.LoadLevel();
    splash.ActivateLevel();  // the load has not even reached the worker's end yet
    EXPECT_TRUE(RunUntil([&] { return world->ActiveScene().name == "A"; }));
    EXPECT_EQ(Game::LevelData().SceneData()->SceneName, "A");
}

TEST_F(Screens, SplashStaysUntilActivatedLongAfterTheLevelIsReady) {
    // Capturing starts before the load, so an error logged at any point up to the switch fails the
    // last check.
    Platform::LogCapture log;
    auto& splash = world->CreateObject("Splash").AddComponent<SplashTimeline>();
    splash.LoadLevel();
    Frames(120);
    EXPECT_NE(world->FindObject("Splash"), nullptr);
    EXPECT_EQ(Game::LevelData().SceneData(), nullptr);  // not Loaded yet
    EXPECT_TRUE(Journal().empty());
    splash.ActivateLevel();
    EXPECT_EQ(Game::LevelData().SceneData(), nullptr);  // at the sequencer's next per-frame test
    // The two steps take a frame each: this one stores the scene record, and the next one makes
    // the scene active and removes the splash object.
    Frame();
    EXPECT_EQ(Game::LevelData().SceneData()->SceneName, "A");
    Frame();
    EXPECT_EQ(world->ActiveScene().name, "A");
    EXPECT_EQ(world->FindObject("Splash"), nullptr);
    EXPECT_EQ(log.Errors(), std::vector<std::string>{});
}

}  // namespace
}  // namespace Tarnwell::Template::Tests
