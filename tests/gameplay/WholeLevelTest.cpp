// A whole level played as a player plays it: the start control, the finger held and lifted at
// points along the track, the physics step reporting every touch of the body and the fist, the
// finish line, the final punch, the win screen and its control, and the next level loading.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "gameplay/GameplayRegistry.h"
#include "platform/core/Screen.h"
#include "platform/haptics/Haptics.h"
#include "platform/io/DataDirectory.h"
#include "platform/io/Resources.h"
#include "platform/physics/SphereCollider.h"
#include "platform/scene/SceneManager.h"
#include "platform/spline/SplineFollower.h"
#include "platform/ui/Button.h"
#include "template/Game.h"
#include "template/scenes/SceneHandler.h"
#include "template/scenes/SceneHelper.h"
#include "tests/gameplay/support/LevelFixture.h"

namespace Punchrun::Testing {
namespace {

using Platform::Object;
using Platform::World;
using Tarnwell::Template::Game;
using Tarnwell::Template::SceneHandler;
using State = LevelManager::LevelState;

constexpr float Dt = 1.0f / 60.0f;

// The level as a scene would give it: the loot and the enemy ahead of the finish line, far enough
// apart for one hold and lift each, and the player's body and right fist with kinematic bodies
// and colliders, so that the physics step reports their touches.
LevelOptions PlayedLevel() {
    LevelOptions o;
    o.coinPercent = 0.1;
    o.moneybagPercent = 0.2;
    o.enemyPercent = 0.4;
    o.glassBoxPercent = 0.6;
    o.finishPercent = 0.8;
    o.lastStretchPercent = 0.9;
    // The final punch is recomputed from the shrinking clip range every frame once forced, so it
    // reaches 0.02 of the track past the last-stretch mark: the final enemies stand within that.
    o.finalEnemyPercents = {0.91, 0.917, 0.924};
    o.extra = GivePlayerBodies;
    return o;
}

class WholeLevel : public ::testing::Test {
protected:
    void SetUp() override {
        Platform::Screen::SetSize(1080, 1920);
        WriteContent();
        SceneHandler::ResetForTests();
        RegisterGameplay();
        rig = BuildLevel(world, PlayedLevel());
        // The controls of the two screens, bound by name as the scene binds them.
        start = &rig.level->GetObject().AddComponent<Platform::Button>();
        start->onClick.push_back({Platform::Ref<Platform::Component>(*rig.level), "StartTheGame"});
        next = &world.CreateObject("NextButton", &rig.winCanvas->GetTransform())
                    .AddComponent<Platform::Button>();
        next->onClick.push_back({Platform::Ref<Platform::Component>(*rig.level), "NextLevel"});
        world.Tick(Dt);
    }
    void TearDown() override {
        Platform::SceneManager::WaitForWorker();
        SceneHandler::ResetForTests();
        Platform::Resources::SetContentRoot(shippedRoot);
        Platform::Resources::ClearCache();
        Platform::SceneManager::Reload();
        Tarnwell::Template::SceneHelper::ForgetCatalogueForTests();
    }

    // Two plain level scenes of the build list and the catalogue, loaded by scene name: the
    // played level stands for the first, the second is the one that must come next.
    void WriteContent() {
        using nlohmann::json;
        shippedRoot = Platform::Resources::ContentRoot();
        json catalogue = {{"LoadingScreen", nullptr}, {"Scenes", json::array()}};
        json build = {{"scenes", json::array()}}, keys = {{"entries", json::array()}};
        for (const char* name : {"Run01", "Run02"}) {
            const std::string guid = std::string("g-") + name, file = std::string("scenes/") + name + ".json";
            catalogue["Scenes"].push_back({{"Guid", guid}, {"SceneName", name}, {"SceneType", 0}});
            build["scenes"].push_back({{"name", name}, {"file", file}});
            keys["entries"].push_back({{"key", guid}, {"name", name}, {"file", file}});
            Write(file, json{{"objects", {{{"name", name}}}}}.dump());
        }
        Write("Resources/SceneData.json", catalogue.dump());
        Write("Resources/TarnwellSettings.json",
              json{{"LevelLoadMethod", 0},
                   {"DefaultSettings", {{"reviewPromptLevel", 3}, {"targetFramerate", 60}}}}
                  .dump());
        Write("scenes.json", build.dump());
        Write("catalog.json", keys.dump());
        Platform::Resources::SetContentRoot(content.Path().string());
        Platform::Resources::ClearCache();
        Platform::SceneManager::Reload();
        Tarnwell::Template::SceneHelper::ForgetCatalogueForTests();
    }
    void Write(const std::string& relative, const std::string& text) {
        const std::filesystem::path path = content.Path() / relative;
        std::filesystem::create_directories(path.parent_path());
        TestSupport::WriteFile(path.string(), text);
    }

    double Percent() const { return rig.player.follower->Percent(); }
    // Ticks until the condition holds, at most `limit` frames; false if it never did.
    template <class F>
    bool PlayUntil(F done, int limit = 3000) {
        for (int i = 0; i < limit; ++i) {
            if (done()) return true;
            world.Tick(Dt);
        }
        return done();
    }
    bool Ready() const {
        return rig.level->inputState == LevelManager::InputState::Active &&
               !PlayerManager::Instance->stretch && !PlayerManager::Instance->unstretch;
    }
    // A hold from `from` and a lift at `to` (track percents), the press taken only once the arms
    // are back and input is on again.
    void HoldAndLift(double from, double to) {
        ASSERT_TRUE(PlayUntil([&] { return Percent() >= from && Ready(); })) << from;
        ASSERT_LT(Percent(), to) << "the arms came back too late for the hold at " << from;
        rig.Press();
        ASSERT_TRUE(PlayUntil([&] { return Percent() >= to; })) << to;
        rig.Release();
        world.Tick(Dt);
    }

    Platform::LogCapture log;  // the punches' speed lines
    TestSupport::TempDir content;
    std::string shippedRoot;
    GameSession session{1};
    World world;
    LevelRig rig;
    Platform::Button* start = nullptr;
    Platform::Button* next = nullptr;
};

TEST_F(WholeLevel, FromTheStartTapToTheNextLevel) {
    Platform::HapticRecorder vibrations;
    using Record = Tarnwell::Template::LevelState;
    std::vector<Record> record;  // the level record's states, as its listeners hear them
    auto listening = Game::LevelData().StateChanged.Subscribe([&](Record s, auto&) { record.push_back(s); });
    LevelManager& level = *rig.level;
    EXPECT_EQ(rig.levelText->text, "LEVEL 0");
    // Before the start tap the character stands and presses are ignored.
    rig.Press();
    world.Tick(Dt);
    rig.Release();
    world.Tick(Dt);
    EXPECT_EQ(level.levelState, State::TaptoStart);
    EXPECT_FALSE(PlayerManager::Instance->stretch);
    EXPECT_EQ(Percent(), 0.0);

    start->Click();
    EXPECT_EQ(level.levelState, State::Playing);
    EXPECT_EQ(record, std::vector<Record>{Record::Started});

    // The body walks through the coin and the money bag: 1 + 5 coins.
    const Platform::Ref<Object> coin = rig.coin;
    ASSERT_TRUE(PlayUntil([&] { return Percent() >= 0.25; }));
    EXPECT_FALSE(coin.Alive());
    EXPECT_TRUE(rig.moneybag.bag->hit);
    ASSERT_TRUE(PlayUntil([&] { return !level.coinTOUI; }));
    EXPECT_EQ(level.score, 6);

    // One punch for the enemy, one for the glass box, each before the body reaches it.
    ASSERT_NO_FATAL_FAILURE(HoldAndLift(0.25, 0.33));
    ASSERT_TRUE(PlayUntil([&] { return rig.enemy.enemy->hit; }));
    EXPECT_LT(Percent(), 0.39);
    EXPECT_FALSE(PlayerManager::Instance->bumped);
    EXPECT_EQ(level.multiply, 1);
    ASSERT_NO_FATAL_FAILURE(HoldAndLift(0.45, 0.54));
    ASSERT_TRUE(
        PlayUntil([&] { return rig.glassBox.glass->coinEnabled || rig.glassBox.inner->IsEnabled(); }));
    EXPECT_LT(Percent(), 0.59);
    EXPECT_FALSE(rig.glassBox.outer->IsEnabled());

    // The finish line; the final stretch is held from 0.82 until the last-stretch mark forces the
    // punch.
    ASSERT_TRUE(PlayUntil([&] { return level.levelState == State::Hitting; }));
    EXPECT_GE(Percent(), 0.8);
    EXPECT_EQ(rig.hitCam->priority, 11);
    ASSERT_TRUE(PlayUntil([&] { return Percent() >= 0.82; }));
    EXPECT_EQ(level.inputState, LevelManager::InputState::Active);
    rig.Press();
    ASSERT_TRUE(PlayUntil([&] { return level.levelState == State::Finished; }));
    rig.Release();
    // Every final enemy was punched, each raising the multiplier and showing it.
    for (size_t i = 0; i < rig.finalEnemies.size(); ++i) EXPECT_TRUE(rig.finalEnemies[i].enemy->final) << i;
    EXPECT_EQ(level.multiply, 4);
    EXPECT_FALSE(rig.winCanvas->ActiveSelf());
    world.Tick(Dt);
    EXPECT_TRUE(rig.winCanvas->ActiveSelf());
    for (size_t i = 0; i < rig.finalEnemies.size(); ++i) {
        ASSERT_TRUE(rig.finalEnemies[i].enemy->obj.Alive()) << i;
        EXPECT_EQ(rig.finalEnemies[i].enemy->obj->GetComponent<Platform::Text>()->text,
                  "X " + std::to_string(i + 2));
    }

    // The bonus: 6 × 4 − 6 more coins.
    ASSERT_TRUE(PlayUntil([&] { return !level.coinTOUI; }));
    EXPECT_EQ(level.score, 24);
    world.Tick(Dt);  // the label shows the score of the frame before
    EXPECT_EQ(rig.scoreLabel->text, "24");
    using P = Platform::HapticPreset;
    // The money bag and its coin bag, the six coins picked up, the enemy, the glass box, three
    // final enemies, and the 18 bonus coins.
    EXPECT_EQ(std::count(vibrations.Played().begin(), vibrations.Played().end(), P::Success),
              2 + 6 + 1 + 1 + 3 + 18);
    EXPECT_EQ(std::count(vibrations.Played().begin(), vibrations.Played().end(), P::Failure), 0);

    // The win screen's control: the level ends as won, the saved level advances and is written,
    // and the next level's scene loads in place of this one.
    next->Click();
    EXPECT_EQ(record, (std::vector<Record>{Record::Started, Record::Ended}));
    EXPECT_EQ(Game::Player().gameData.level, 2);
    std::ifstream file(std::filesystem::path(Platform::DataDirectory::Get()) / "Player.json");
    ASSERT_TRUE(file.good());
    EXPECT_EQ(nlohmann::json::parse(file).at("gameData").at("level"), 2);
    ASSERT_NE(SceneHandler::CurrentLoader(), nullptr);
    ASSERT_TRUE(PlayUntil([&] { return world.ActiveScene().name == "Run02"; }, 600))
        << testing::PrintToString(log.Errors()) << world.ActiveScene().name;
    EXPECT_EQ(Game::LevelData().SceneData()->SceneName, "Run02");
    EXPECT_EQ(record, (std::vector<Record>{Record::Started, Record::Ended, Record::Loaded}));
    EXPECT_FALSE(LevelManager::Instance.Alive());
}

}  // namespace
}  // namespace Punchrun::Testing
