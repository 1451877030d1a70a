// The level flow controller: the level label, the progress bar, the start tap, the win screen,
// the coin flights into the counter and the end-of-level bonus.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "gameplay/CoinToUI.h"
#include "platform/core/Screen.h"
#include "platform/haptics/Haptics.h"
#include "platform/render/MeshRenderer.h"
#include "platform/spline/SplineFollower.h"
#include "template/Game.h"
#include "tests/gameplay/support/LevelFixture.h"

namespace Punchrun::Testing {
namespace {

using Platform::HapticPreset;
using Platform::HapticRecorder;
using Platform::Object;
using Platform::World;
using Tarnwell::Template::Game;
using Tarnwell::Template::LevelState;
using State = LevelManager::LevelState;
using Input = LevelManager::InputState;

constexpr float Dt = 1.0f / 60.0f;

class LevelFlowTest : public ::testing::Test {
protected:
    void SetUp() override { Platform::Screen::SetSize(1080, 1920); }
    void Build(const LevelOptions& options = {}) {
        rig = BuildLevel(world, options);
        world.Tick(Dt);  // first frame: FirstFrame hooks run
    }
    void Tick(int frames = 1) {
        for (int i = 0; i < frames; ++i) world.Tick(Dt);
    }
    // Runs frames until the coin flight is over (or a generous limit, so a stuck flight fails).
    int FlyAll() {
        int frames = 0;
        while (rig.level->coinTOUI && frames < 5000) {
            Tick();
            ++frames;
        }
        return frames;
    }
    Object& MakeCoin(double percent) {
        Object& coin = world.CreateObject("Coin");
        coin.SetTag("Coin");
        coin.GetTransform().SetPosition(rig.TrackPoint(percent));
        return coin;
    }

    GameSession session{1};
    World world;
    LevelRig rig;
};

TEST_F(LevelFlowTest, LevelLabelShowsTheSavedCounterMinusOne) {
    for (int32_t counter : {1, 2, 7}) {
        GameSession s(counter);
        World w;
        LevelRig r = BuildLevel(w);
        EXPECT_EQ(r.levelText->text, "LEVEL " + std::to_string(counter - 1)) << counter;
    }
    // A level scene opened without the load sequence has no level number yet.
    Game::ResetForTests();
    World w;
    EXPECT_EQ(BuildLevel(w).levelText->text, "LEVEL -1");
}

TEST_F(LevelFlowTest, CreationMeasuresTheTrackAndFindsTheCoinIcon) {
    Build({.trackLength = 250.0f});
    EXPECT_FLOAT_EQ(rig.level->wayLength, 250.0f);
    EXPECT_EQ(rig.level->coinIMG.TryGet(), &rig.coinIcon->GetObject());
    EXPECT_EQ(rig.level->levelState, State::TaptoStart);
    EXPECT_EQ(rig.level->inputState, Input::Passive);
    EXPECT_FLOAT_EQ(rig.level->WayLengthToPercent(rig.level->PercentToWayLength(0.3f) + 0.02f * 350.0f),
                    (0.3f * 250.0f + 7.0f) * 100.0f / 250.0f / 100.0f);
}

TEST_F(LevelFlowTest, ProgressBarRunsFromTheStartToTheFinishLine) {
    struct Case {
        double start, finish, player;
        float fill;
    };
    const Case cases[] = {
        {0.0, 0.8, 0.0, 0.0f}, {0.0, 0.8, 0.4, 0.5f}, {0.0, 0.8, 0.8, 1.0f}, {0.0, 0.8, 0.95, 1.0f},
        {0.2, 0.8, 0.1, 0.0f}, {0.2, 0.8, 0.5, 0.5f}, {0.2, 0.2, 0.5, 0.0f},  // finish at the start: the bar
                                                                              // stays empty instead of
                                                                              // dividing by zero
    };
    for (const Case& c : cases) {
        World w;
        LevelRig r = BuildLevel(w, {.startPercent = c.start, .finishPercent = c.finish});
        w.Tick(Dt);
        r.player.follower->SetPercent(c.player);
        w.Tick(Dt);
        EXPECT_NEAR(r.levelProgress->fillAmount, c.fill, 1e-5f)
            << c.start << " " << c.finish << " " << c.player;
        EXPECT_EQ(r.scoreLabel->text, "0");
    }
}

TEST_F(LevelFlowTest, StartTheGameStartsTheRecordBeforeThePlayAndThePlayer) {
    Build();
    struct Seen {
        State level;
        Input input;
        bool walking;
    };
    std::optional<Seen> atStart;
    auto sub = Game::LevelData().StateChanged.Subscribe([&](LevelState s, auto&) {
        if (s == LevelState::Started)
            atStart = Seen{rig.level->levelState, rig.level->inputState, rig.player.follower->follow};
    });
    rig.level->StartTheGame();
    ASSERT_TRUE(atStart.has_value());
    EXPECT_EQ(atStart->level, State::TaptoStart);
    EXPECT_EQ(atStart->input, Input::Passive);
    EXPECT_FALSE(atStart->walking);
    EXPECT_EQ(rig.level->levelState, State::Playing);
    EXPECT_EQ(rig.level->inputState, Input::Active);
    EXPECT_TRUE(rig.player.follower->follow);
}

TEST_F(LevelFlowTest, FinishShowsTheWinScreenNextFrameAndFliesTheBonusOneCoinAtATime) {
    Build({.multiply = 3});
    rig.level->score = 12;
    HapticRecorder vibrations;
    // The player's late step finishes the level; the controller sees it in its next frame.
    rig.level->levelState = State::Finished;
    EXPECT_FALSE(rig.winCanvas->ActiveSelf());
    Tick();
    EXPECT_TRUE(rig.winCanvas->ActiveSelf());
    EXPECT_FALSE(rig.level->once1);
    EXPECT_EQ(rig.level->count, 24);
    size_t mostInAir = 0;
    int frames = 0;
    while (rig.level->coinTOUI && frames++ < 5000) {
        mostInAir = std::max(mostInAir, rig.FlyingCoins().size());
        Tick();
        // Each coin is felt in the frame it is counted, not before and not in a burst.
        ASSERT_EQ(static_cast<int32_t>(vibrations.Played().size()), rig.level->score - 12) << frames;
    }
    EXPECT_EQ(rig.level->score, 36);
    EXPECT_EQ(rig.level->count, 0);
    EXPECT_EQ(mostInAir, 1u);
    EXPECT_EQ(vibrations.Played(), std::vector<HapticPreset>(24, HapticPreset::Success));
    Tick();
    EXPECT_TRUE(rig.FlyingCoins().empty());
    EXPECT_EQ(rig.scoreLabel->text, "36");
    // The bonus is paid once.
    Tick(10);
    EXPECT_EQ(rig.level->score, 36);
    EXPECT_EQ(vibrations.Played().size(), 24u);
}

TEST_F(LevelFlowTest, BonusCoinsAreCountedSilentlyWithVibrationSwitchedOff) {
    Platform::Haptics::SetOn(false);
    Build({.multiply = 3});
    rig.level->score = 12;
    HapticRecorder vibrations;
    rig.level->levelState = State::Finished;
    Tick();
    FlyAll();
    EXPECT_EQ(rig.level->score, 36);
    EXPECT_TRUE(vibrations.Played().empty());
}

TEST_F(LevelFlowTest, NothingToMultiplyFliesNoCoin) {
    Build({.multiply = 1});
    rig.level->score = 12;
    rig.level->levelState = State::Finished;
    Tick(3);
    EXPECT_FALSE(rig.level->coinTOUI);
    EXPECT_TRUE(rig.FlyingCoins().empty());
    EXPECT_EQ(rig.level->score, 12);
}

TEST_F(LevelFlowTest, EveryCollectedCoinReachesTheCounter) {
    // Pickups one after another, each a few frames after the last, so later ones land while an
    // earlier coin is still in the air.
    struct Case {
        const char* name;
        std::vector<int> pickups;  // 1: a single coin, 5: a coin bag
        int32_t gained;
        size_t vibrations;  // one per coin counted, and one for picking up a coin bag
    };
    const Case cases[] = {
        {"one coin", {1}, 1, 1},
        {"coin bag", {5}, 5, 6},
        {"two coins, the second while the first flies", {1, 1}, 2, 2},
        {"coin bag while a coin flies", {1, 5}, 6, 7},
    };
    for (const Case& c : cases) {
        HapticRecorder vibrations;
        World w;
        LevelRig r = BuildLevel(w);
        w.Tick(Dt);
        size_t mostInAir = 0;
        double pickupAt = 0.21;
        for (int n : c.pickups) {
            Object* touched = r.moneybag.coinBag;
            if (n == 1) {
                touched = &w.CreateObject("Coin");
                touched->SetTag("Coin");
                touched->GetTransform().SetPosition(r.TrackPoint(pickupAt));
                pickupAt += 0.01;
            }
            r.body->ContactBegan(LevelRig::ContactWith(*touched));
            EXPECT_TRUE(touched->IsDestroyPending()) << c.name;
            for (int i = 0; i < 3; ++i) {
                w.Tick(Dt);
                mostInAir = std::max(mostInAir, r.FlyingCoins().size());
            }
            EXPECT_TRUE(r.level->coinTOUI) << c.name;  // still under way when the next pickup comes
        }
        for (int i = 0; i < 5000 && r.level->coinTOUI; ++i) {
            w.Tick(Dt);
            mostInAir = std::max(mostInAir, r.FlyingCoins().size());
        }
        EXPECT_EQ(r.level->score, c.gained) << c.name;
        EXPECT_EQ(mostInAir, 1u) << c.name;
        EXPECT_EQ(vibrations.Played(), std::vector<HapticPreset>(c.vibrations, HapticPreset::Success))
            << c.name;
    }
}

TEST_F(LevelFlowTest, CoinsStillInTheAirAtTheFinishAreKeptBesideTheBonus) {
    Build({.multiply = 3});
    rig.level->score = 12;
    rig.body->ContactBegan(LevelRig::ContactWith(*rig.moneybag.coinBag));
    rig.level->levelState = State::Finished;
    Tick();
    // The bonus is counted on the score of the moment: 12 × 3 − 12, on top of the 5 due.
    EXPECT_EQ(rig.level->count, 29);
    FlyAll();
    EXPECT_EQ(rig.level->score, 12 + 5 + 24);
}

TEST_F(LevelFlowTest, NextCoinStartsFromTheLatestPickup) {
    Build();
    Object& first = MakeCoin(0.21);
    Object& second = MakeCoin(0.6);
    const glm::vec3 firstScreen = rig.mainCam->WorldToScreenPoint(first.GetTransform().Position());
    const glm::vec3 secondScreen = rig.mainCam->WorldToScreenPoint(second.GetTransform().Position());
    rig.body->ContactBegan(LevelRig::ContactWith(first));
    Tick(2);
    rig.body->ContactBegan(LevelRig::ContactWith(second));
    Object* flying = rig.FlyingCoins().at(0);
    while (rig.FlyingCoins().size() == 1 && rig.FlyingCoins()[0] == flying && rig.level->coinTOUI) Tick();
    // The first coin has arrived; the next one is made in the following frame.
    ASSERT_TRUE(rig.level->coinTOUI);
    Tick();
    ASSERT_EQ(rig.FlyingCoins().size(), 1u);
    // The new coin was made at the second pickup's screen point, not the first one's.
    const glm::vec2 at = glm::vec2(rig.FlyingCoins()[0]->GetTransform().Position());
    EXPECT_LT(glm::distance(at, glm::vec2(secondScreen)), 2.0f * 5000.0f * Dt);
    EXPECT_LT(glm::distance(at, glm::vec2(secondScreen)), glm::distance(at, glm::vec2(firstScreen)));
    // Exactly one step from the start point the pickup left, not from the canvas's anchors.
    EXPECT_NEAR(glm::distance(at, glm::vec2(rig.level->position)), 5000.0f * Dt, 1e-2f);
    FlyAll();
    EXPECT_EQ(rig.level->score, 2);
}

TEST_F(LevelFlowTest, AWorldCoinFliesItsCountFromWhereItStoodThenGoes) {
    Build();
    HapticRecorder vibrations;
    Object& shower = world.CreateObject("Shower");
    shower.GetTransform().SetPosition(rig.TrackPoint(0.3) + glm::vec3(0.0f, 1.0f, 0.0f));
    auto& renderer = shower.AddComponent<Platform::MeshRenderer>();
    auto& flight = shower.AddComponent<CoinToUI>();
    flight.coin = rig.coinTemplate;
    flight.count = 3;
    Tick();  // still idle: nothing set it flying
    EXPECT_TRUE(rig.FlyingCoins().empty());
    EXPECT_TRUE(renderer.IsEnabled());
    // The camera still settles behind the player, so the screen point is known to within a little.
    const glm::vec2 seen(rig.mainCam->WorldToScreenPoint(shower.GetTransform().Position()));

    flight.coinTOUI = true;
    Tick();
    EXPECT_FALSE(renderer.IsEnabled());
    ASSERT_EQ(rig.FlyingCoins().size(), 1u);
    const float step = 5000.0f * Dt;
    const glm::vec2 start(flight.position);
    EXPECT_LT(glm::distance(start, seen), step);
    EXPECT_NEAR(glm::distance(glm::vec2(rig.FlyingCoins()[0]->GetTransform().Position()), start), step,
                1e-2f);
    // The start point was taken once: moving the coin's object changes nothing for later coins.
    shower.GetTransform().SetPosition(rig.TrackPoint(0.7));
    Platform::Ref<Object> alive = shower;
    std::vector<glm::vec2> madeAt;
    Object* last = rig.FlyingCoins()[0];
    size_t mostInAir = 1;
    for (int i = 0; i < 5000 && alive.Alive(); ++i) {
        ASSERT_EQ(glm::vec2(flight.position), start);
        Tick();
        const auto flying = rig.FlyingCoins();
        mostInAir = std::max(mostInAir, flying.size());
        if (!flying.empty() && flying[0] != last) {
            last = flying[0];
            madeAt.push_back(glm::vec2(last->GetTransform().Position()));
        }
    }
    EXPECT_FALSE(alive.Alive());
    EXPECT_EQ(rig.level->score, 3);
    EXPECT_EQ(mostInAir, 1u);
    ASSERT_EQ(madeAt.size(), 2u);
    for (const glm::vec2& at : madeAt) EXPECT_NEAR(glm::distance(at, start), step, 1e-2f);
    // Coins that fly by themselves are not felt; only the level's own flights vibrate.
    EXPECT_TRUE(vibrations.Played().empty());
}

}  // namespace
}  // namespace Punchrun::Testing
