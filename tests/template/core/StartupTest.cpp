// The template's start-up registrations run in the order the rest of the game relies on.
#include <vector>

#include "template/DataHelper.h"
#include "template/TemplateStartup.h"
#include "tests/template/core/GameFixture.h"

namespace Tarnwell::Template::Tests {
namespace {

using Platform::Startup;
using Platform::StartupMoment;

class StartupTest : public GameFixture {};

TEST_F(StartupTest, GameInitRunsFirstThenTheReviewTriggerThenTheSceneHook) {
    std::vector<std::string> order;
    // Registered before the template's own, at the default order: still after Game.Init.
    Startup::Register(StartupMoment::BeforeAnyScene, "reads the save",
                      [&] { order.push_back("level " + std::to_string(DataHelper::LevelNo())); });
    RegisterStartup([&] { order.push_back("SceneHelper.Init"); });

    Startup::Run(StartupMoment::BeforeAnyScene);
    EXPECT_EQ(order, std::vector<std::string>{"level 1"});
    EXPECT_EQ(Platform::Application::TargetFrameRate(), 45);
    EXPECT_EQ(Game::LevelData().StateChanged.SubscriberCount(), 0u);

    Startup::Run(StartupMoment::AfterCodeLoaded);
    EXPECT_EQ(Game::LevelData().StateChanged.SubscriberCount(), 1u);

    Startup::Run(StartupMoment::AfterFirstScene);
    EXPECT_EQ(order, (std::vector<std::string>{"level 1", "SceneHelper.Init"}));
    EXPECT_FALSE(SaveExists());  // nothing is written at start-up
}

}  // namespace
}  // namespace Tarnwell::Template::Tests
