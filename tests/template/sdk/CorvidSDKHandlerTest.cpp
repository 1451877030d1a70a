// Analytics reporting: what the handler sends at the start and end of a level, and the
// persistent attempt counter.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "platform/analytics/AnalyticsBackend.h"
#include "platform/analytics/RecordingAnalytics.h"
#include "platform/core/Log.h"
#include "platform/core/World.h"
#include "platform/io/DataDirectory.h"
#include "platform/io/KeyValueStore.h"
#include "platform/io/Resources.h"
#include "template/DataHelper.h"
#include "template/Game.h"
#include "template/scenes/SceneHandler.h"
#include "template/sdk/CorvidSDKHandler.h"
#include "tests/support/TestSupport.h"

namespace Tarnwell::Template::SDKHandler::Tests {
namespace {

using Platform::AnalyticsCall;
using Platform::Prefs;

// Runs the handler in a real world against a recording backend, so tests compare the exact calls
// it makes. The attempt counter lives in Prefs, inside a temporary folder.
class CorvidSDKHandlerTest : public ::testing::Test {
protected:
    void SetUp() override {
        Platform::Resources::ClearCache();
        // The folder is set before Game::Init, so the game starts without an earlier save or
        // counter.
        Platform::DataDirectory::Set(_data.Path().string());
        Platform::Analytics::SetBackend(_recording);
        Game::ResetForTests();
        Game::Init();
        _world = std::make_unique<Platform::World>();
        // The world owns the handler; this pointer is valid only until _world is reset.
        _handler = &_world->CreateObject("SDK").AddComponent<CorvidSDKHandler>();
    }
    void TearDown() override {
        // The world goes first, so the handler lets go of the level record's StateChanged before
        // the game state is reset.
        _world.reset();
        Game::ResetForTests();
        Platform::Analytics::SetBackend(nullptr);
        Prefs::Close();
        Platform::DataDirectory::Reset();
    }

    // Plays one whole level. The level number has to be set before the load event, because the
    // record takes it over at that moment; a later change would not show in the reports.
    void PlayLevel(int32_t level, GameResult result, std::optional<float> score = std::nullopt) {
        DataHelper::Data().level = level;
        SceneHandler::LevelLoadedAndActivated.Raise(nullptr);
        Game::Start();
        Game::End(result, score);
    }
    const std::vector<AnalyticsCall>& Calls() const { return _recording->Calls; }

    TestSupport::TempDir _data;
    std::shared_ptr<Platform::RecordingAnalytics> _recording =
        std::make_shared<Platform::RecordingAnalytics>();
    std::unique_ptr<Platform::World> _world;
    CorvidSDKHandler* _handler = nullptr;
};

// The attempts event carries the stored count as it was before this ending. Afterwards a loss adds
// one, while a win or a None result sets the count back to 1.
TEST_F(CorvidSDKHandlerTest, EndingsReportResultScoreAndAttemptInOrder) {
    struct Case {
        GameResult result;
        std::optional<float> score;
        bool completed;
        // Without a score a win reports 100 and any other result 0; a given score is passed on as
        // it is, even for a loss.
        float reported;
        int32_t counterAfter;  // starting from 4 stored attempts
    };
    const std::vector<Case> cases = {
        {GameResult::Win, std::nullopt, true, 100.0f, 1}, {GameResult::Lose, std::nullopt, false, 0.0f, 5},
        {GameResult::Win, 12.5f, true, 12.5f, 1},         {GameResult::Lose, 30.0f, false, 30.0f, 5},
        {GameResult::None, std::nullopt, false, 0.0f, 1},
    };
    for (const Case& c : cases) {
        // All cases share one recording and one handler, so calls and counter are put back to a
        // known start each time.
        _recording->Calls.clear();
        Prefs::SetInt("AttemptCount", 4);
        PlayLevel(3, c.result, c.score);
        ASSERT_EQ(Calls().size(), 3u);
        EXPECT_EQ(Calls()[0], AnalyticsCall::GameStarted("3"));
        // Sent when the level ends rather than when it starts, which is why it sits just before
        // the finish report.
        EXPECT_EQ(Calls()[1], AnalyticsCall::DesignEvent("Level3:Attempts", 4.0f));
        EXPECT_EQ(Calls()[2], AnalyticsCall::GameFinished(c.completed, c.reported, "3", std::nullopt));
        EXPECT_EQ(Prefs::GetInt("AttemptCount"), c.counterAfter);
    }
}

// Follows the counter through four plays: 1 is sent and 2 stored, then 2 and 3, then 3 and 4; the
// win sends 4 and stores 1.
TEST_F(CorvidSDKHandlerTest, ThreeLossesAndAWinCountTheAttemptsAtTheLevel) {
    ASSERT_FALSE(Prefs::HasKey("AttemptCount"));  // absent counts as the first attempt
    std::vector<int32_t> stored;
    for (GameResult result : {GameResult::Lose, GameResult::Lose, GameResult::Lose, GameResult::Win}) {
        PlayLevel(7, result);
        stored.push_back(Prefs::GetInt("AttemptCount"));
    }
    std::vector<float> sent;
    for (const AnalyticsCall& call : Calls())
        if (call.call == "DesignEvent") {
            EXPECT_EQ(call.name, "Level7:Attempts");
            sent.push_back(*call.value);
        }
    EXPECT_EQ(sent, (std::vector<float>{1, 2, 3, 4}));
    EXPECT_EQ(stored, (std::vector<int32_t>{2, 3, 4, 1}));
}

// Raising the load event alone sends nothing, and starting twice without an ending sends two start
// reports but no attempts event.
TEST_F(CorvidSDKHandlerTest, LoadsReportNothingAndEveryStartIsReported) {
    SceneHandler::LevelLoadedAndActivated.Raise(nullptr);
    EXPECT_TRUE(Calls().empty());
    DataHelper::Data().level = 12;  // the record keeps the level of its load
    Game::Start();
    Platform::LogCapture quiet;  // a second start warns; the report goes out all the same
    Game::Start();
    // Both reports say level 1, because the change to 12 came after the load.
    EXPECT_EQ(Calls(),
              (std::vector<AnalyticsCall>{AnalyticsCall::GameStarted("1"), AnalyticsCall::GameStarted("1")}));
}

TEST_F(CorvidSDKHandlerTest, ReportsOnlyWhileEnabledAndSurvivesSceneLoads) {
    // The handler's object sits in the scene of survivors, which is kept when levels replace each
    // other.
    EXPECT_TRUE(_handler->GetObject().GetScene().survivors);
    _handler->SetEnabled(false);
    PlayLevel(2, GameResult::Win);
    EXPECT_TRUE(Calls().empty());
    // A disabled handler leaves the counter alone as well, so the level played meanwhile is not
    // counted as an attempt.
    EXPECT_FALSE(Prefs::HasKey("AttemptCount"));
    _handler->SetEnabled(true);
    PlayLevel(2, GameResult::Win);
    EXPECT_EQ(Calls().size(), 3u);
    // Switching off and on again must leave a single subscription; a second one would send each
    // report twice.
    EXPECT_EQ(Game::LevelData().StateChanged.SubscriberCount(), 1u);
}

// The level record outlives the world, so a subscription left behind would call into a destroyed
// handler.
TEST_F(CorvidSDKHandlerTest, AHandlerTornDownWithItsWorldIsNoLongerCalled) {
    _world.reset();
    EXPECT_EQ(Game::LevelData().StateChanged.SubscriberCount(), 0u);
    PlayLevel(1, GameResult::Win);
    EXPECT_TRUE(Calls().empty());
}

// Adding one to the largest int32_t is undefined in C++, so a loss at 2147483647 has to leave the
// counter where it is.
TEST_F(CorvidSDKHandlerTest, ACounterAtItsLimitDoesNotWrap) {
    Prefs::SetInt("AttemptCount", std::numeric_limits<int32_t>::max());
    PlayLevel(1, GameResult::Lose);
    EXPECT_EQ(Prefs::GetInt("AttemptCount"), std::numeric_limits<int32_t>::max());
}

}  // namespace
}  // namespace Tarnwell::Template::SDKHandler::Tests
