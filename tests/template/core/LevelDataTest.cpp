// The level record: its transitions, the warnings of calls at unexpected moments, and what
// listeners of StateChanged see.
#include <chrono>
#include <thread>
#include <vector>

#include "platform/core/Log.h"
#include "tests/template/core/GameFixture.h"

namespace Tarnwell::Template::Tests {
namespace {

using Platform::LogCapture;

// Starts each test with an initialised game. The inherited set-up has to come first, because it
// sets the data directory and resets the game that Init then starts.
class LevelDataTest : public GameFixture {
protected:
    void SetUp() override {
        GameFixture::SetUp();
        Game::Init();
    }
    // Asks the game on every call instead of keeping a reference, so tests do not hold on to a
    // record across a reset.
    LevelData& Record() { return Game::LevelData(); }
};

// The score is optional, so "no score yet" stays distinct from a score of zero.
TEST_F(LevelDataTest, FreshRecordHasNothing) {
    EXPECT_EQ(Record().LevelNo(), 0);
    EXPECT_EQ(Record().SceneData(), nullptr);
    EXPECT_EQ(Record().Progress(), 0);
    EXPECT_FALSE(Record().Score().has_value());
    EXPECT_EQ(Record().Result(), GameResult::None);
    EXPECT_EQ(Record().Playtime(), 0.0f);
}

TEST_F(LevelDataTest, NormalRoadRaisesEachStateOnceWithTheRecordAlreadyUpdated) {
    struct Seen {
        LevelState state;
        int32_t levelNo;
        GameResult result;
        std::optional<float> score;
    };
    std::vector<Seen> seen;
    // The values are copied during the callback because d is the live record and changes with the
    // next transition. Checking them afterwards on the record would not show what the listener
    // saw.
    auto sub = Record().StateChanged.Subscribe([&](LevelState s, LevelData& d) {
        seen.push_back({s, d.LevelNo(), d.Result(), d.Score()});
    });
    // Set before the load, since that is when the record takes over the saved level number.
    DataHelper::Data().level = 6;
    auto scene = std::make_shared<SceneData>("g-1", "Level A", SceneType::Default);

    LogCapture cap;
    LoadLevel(scene);
    Game::Start();
    Game::End(GameResult::Lose, 12.5f);

    EXPECT_TRUE(cap.Warnings().empty());
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0].state, LevelState::Loaded);
    EXPECT_EQ(seen[0].levelNo, 6);
    EXPECT_EQ(seen[1].state, LevelState::Started);
    EXPECT_EQ(seen[2].state, LevelState::Ended);
    EXPECT_EQ(seen[2].result, GameResult::Lose);
    EXPECT_EQ(seen[2].score, 12.5f);
    EXPECT_EQ(Record().SceneData(), scene);  // the catalogue's own object, not a copy
}

TEST_F(LevelDataTest, LevelNoIsTheSavedLevelAtTheMomentOfTheLoad) {
    DataHelper::Data().level = 3;
    LoadLevel(std::make_shared<SceneData>("x", "Whatever", SceneType::Tutorial));
    DataHelper::Data().level = 8;  // a later change does not reach the loaded record
    EXPECT_EQ(Record().LevelNo(), 3);
    LoadLevel();  // no scene record at all is stored as none
    EXPECT_EQ(Record().LevelNo(), 8);
    EXPECT_EQ(Record().SceneData(), nullptr);
}

// The first round leaves a win and a score of 40; the second is cut off by a load at progress 70.
// Result, progress and playtime go back to their starting values, but the score survives.
TEST_F(LevelDataTest, LoadingWhileStartedWarnsAndResetsButKeepsTheLastScore) {
    LoadLevel();
    Game::Start();
    Game::End(GameResult::Win, 40.0f);
    Game::Start();
    Game::UpdateProgress(70);

    // Capturing begins only now, so warnings from the preparation above are left out and the list
    // must hold exactly the one from this load.
    LogCapture cap;
    LoadLevel();
    EXPECT_EQ(cap.Warnings(),
              std::vector<std::string>{"Level loaded. Previous state: <color=#FF0000FF>Started</color>"});
    EXPECT_EQ(Record().Result(), GameResult::None);
    EXPECT_EQ(Record().Progress(), 0);
    EXPECT_EQ(Record().Playtime(), 0.0f);
    EXPECT_EQ(Record().Score(), 40.0f);  // only an end replaces it
}

TEST_F(LevelDataTest, SecondStartWarnsAndIsRaisedAgain) {
    int started = 0;
    // The comparison adds 1 for Started and 0 for other states, so the load does not count.
    auto sub = Record().StateChanged.Subscribe(
        [&](LevelState s, LevelData&) { started += s == LevelState::Started; });
    LoadLevel();
    Game::Start();
    LogCapture cap;
    Game::Start();
    EXPECT_EQ(cap.Warnings(),
              std::vector<std::string>{"Level started. Previous state: <color=#FF0000FF>Started</color>"});
    EXPECT_EQ(started, 2);
}

TEST_F(LevelDataTest, EndingOutsideStartedNamesThePreviousStateInRed) {
    // The steps are plain function pointers, so the lambdas must not capture anything. They can
    // still call LoadLevel because it is static.
    struct Case {
        std::vector<void (*)()> before;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {{}, "Level completed. Previous state: <color=#FF0000FF>None</color>"},
        {{[] { LoadLevel(); }}, "Level completed. Previous state: <color=#FF0000FF>Loaded</color>"},
        {{[] { LoadLevel(); }, [] { Game::Start(); }, [] { Game::End(GameResult::Lose); }},
         "Level completed. Previous state: <color=#FF0000FF>Ended</color>"},
    };
    for (const Case& c : cases) {
        // Each case needs a fresh record; without the reset, the state left by the case before
        // would be named in the warning.
        Game::ResetForTests();
        Game::Init();
        for (auto step : c.before) step();
        LogCapture cap;
        Game::End(GameResult::Lose);
        EXPECT_EQ(cap.Warnings(), std::vector<std::string>{c.expected});
        EXPECT_EQ(Game::LevelData().Result(), GameResult::Lose) << c.expected;  // still ended
    }
}

// Both ends of the range are valid: 0 and 100 pass silently, while 150 is stored as 100 and -5 as
// 0, each with a warning.
TEST_F(LevelDataTest, ProgressIsClampedAndWarnedAbout) {
    const std::string notStarted = "You should start the game before updating the progress.";
    const std::string range = "Value must between [0-100]";
    struct Case {
        bool started;
        int32_t progress;
        int32_t stored;
        std::vector<std::string> warnings;
    };
    const std::vector<Case> cases = {
        {true, 55, 55, {}},
        {true, 100, 100, {}},
        {true, 0, 0, {}},
        {true, 150, 100, {range}},
        {true, -5, 0, {range}},
        {false, -5, 0, {notStarted, range}},  // both, start first, and still stored
        {false, 30, 30, {notStarted}},
    };
    for (const Case& c : cases) {
        {
            LogCapture quiet;  // a load after a started level warns; not what this case is about
            // The load also takes the record out of Started, which the cases that must not be
            // started rely on.
            LoadLevel();
        }
        if (c.started) Game::Start();
        int raised = 0;
        // Subscribed after the load and the start, so only a notification from UpdateProgress
        // could raise the count, and none is expected.
        auto sub = Record().StateChanged.Subscribe([&](LevelState, LevelData&) { ++raised; });
        LogCapture cap;
        Game::UpdateProgress(c.progress);
        EXPECT_EQ(Record().Progress(), c.stored) << c.progress;
        EXPECT_EQ(cap.Warnings(), c.warnings) << c.progress;
        EXPECT_EQ(raised, 0);
    }
}

TEST_F(LevelDataTest, PlaytimeRunsWhileStartedFreezesAtTheEndAndRestartsAtTheNextLoad) {
    LoadLevel();
    EXPECT_EQ(Record().Playtime(), 0.0f);
    Game::Start();
    // Polls until the clock has visibly moved instead of trusting one fixed sleep. The limit of
    // 1000 tries keeps a stopped clock from hanging the test; the assertion below then fails.
    for (int i = 0; i < 1000 && Record().Playtime() == 0.0f; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_GT(Record().Playtime(), 0.0f);
    Game::End(GameResult::Win);
    const float atEnd = Record().Playtime();
    // Gives a clock that is still running time to move on, which the exact comparison would catch.
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    EXPECT_EQ(Record().Playtime(), atEnd);
    LoadLevel();
    EXPECT_EQ(Record().Playtime(), 0.0f);
}

TEST_F(LevelDataTest, TransitionsHappenWithoutSubscribers) {
    // Makes sure that neither the fixture nor Init has left a listener, as the test would
    // otherwise prove nothing.
    ASSERT_EQ(Record().StateChanged.SubscriberCount(), 0u);
    DataHelper::Data().level = 2;
    LoadLevel();
    Game::Start();
    Game::End(GameResult::Win, 3.0f);
    EXPECT_EQ(Record().LevelNo(), 2);
    EXPECT_EQ(Record().Result(), GameResult::Win);
    EXPECT_EQ(Record().Score(), 3.0f);
}

TEST_F(LevelDataTest, AFailingListenerReachesTheCallerAfterTheStateWasStored) {
    // Throws for Ended only, so the load and the start before it go through normally.
    auto sub = Record().StateChanged.Subscribe([](LevelState s, LevelData&) {
        if (s == LevelState::Ended) throw std::runtime_error("listener failed");
    });
    LoadLevel();
    Game::Start();
    // The exception passes out of End to its caller. Result and score are already in the record by
    // then, so a failing listener does not lose the outcome.
    EXPECT_THROW(Game::End(GameResult::Lose, 1.0f), std::runtime_error);
    EXPECT_EQ(Record().Result(), GameResult::Lose);
    EXPECT_EQ(Record().Score(), 1.0f);
}

}  // namespace
}  // namespace Tarnwell::Template::Tests
