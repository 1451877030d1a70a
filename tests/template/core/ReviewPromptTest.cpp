// The review prompt trigger: a load of a level at or past the threshold marks it due, once.
#include "template/DataHelper.h"
#include "tests/template/core/GameFixture.h"

namespace Tarnwell::Template::Tests {
namespace {

class ReviewPromptTest : public GameFixture {
protected:
    void Start(const std::string& save) {
        WriteSave(save);
        Game::Init();
        ReviewPromptHandler::Init();
        Platform::Files::Remove(SavePath());  // so each write the trigger makes shows up
    }
    static std::string Save(int threshold, bool requested = false) {
        return R"({"gameData":{"level":1,"reviewPromptRequested":)" +
               std::string(requested ? "true" : "false") +
               R"(,"playedTutorialScenes":[]},"settings":{"reviewPromptLevel":)" + std::to_string(threshold) +
               R"(,"targetFramerate":60}})";
    }
    // A load of `level` without any save of its own.
    static void Load(int32_t level) {
        DataHelper::Data().level = level;
        LoadLevel();
    }
};

TEST_F(ReviewPromptTest, TheFirstLoadAtTheThresholdSetsTheFlagAndSaves) {
    Start(Save(3));
    for (int32_t level : {1, 2}) {
        Load(level);
        EXPECT_FALSE(DataHelper::ReviewPromptRequested()) << level;
        EXPECT_FALSE(SaveExists()) << level;
    }
    Load(3);
    EXPECT_TRUE(DataHelper::ReviewPromptRequested());
    ASSERT_TRUE(SaveExists());
    EXPECT_EQ(SaveJson()["gameData"]["reviewPromptRequested"], true);

    Platform::Files::Remove(SavePath());
    Load(4);
    EXPECT_FALSE(SaveExists());  // nothing more to do once the flag is set
}

TEST_F(ReviewPromptTest, ThresholdOfZeroOrOneSetsTheFlagOnTheFirstLoad) {
    for (int threshold : {0, 1}) {
        Game::ResetForTests();
        Start(Save(threshold));
        Load(1);
        EXPECT_TRUE(DataHelper::ReviewPromptRequested()) << threshold;
    }
}

TEST_F(ReviewPromptTest, StartingAndEndingNeverSetTheFlag) {
    Start(Save(3));
    Load(2);
    DataHelper::Data().level = 10;  // the saved level is past the threshold, the record's is not
    Game::Start();
    Game::End(GameResult::Lose);
    Game::Start();
    Game::End(GameResult::None);
    EXPECT_FALSE(DataHelper::ReviewPromptRequested());
    EXPECT_FALSE(SaveExists());
}

TEST_F(ReviewPromptTest, APlayerWhoseFlagIsSetGetsNoSubscription) {
    Start(Save(3, true));
    EXPECT_EQ(Game::LevelData().StateChanged.SubscriberCount(), 0u);
}

TEST_F(ReviewPromptTest, TheThresholdIsReadOnceAtStartUp) {
    Start(Save(3));
    DataHelper::Settings().reviewPromptLevel = 10;
    Load(3);
    EXPECT_TRUE(DataHelper::ReviewPromptRequested());
}

TEST_F(ReviewPromptTest, AfterResetDataASubscribedTriggerFiresAgain) {
    Start(Save(3));
    Load(3);
    ASSERT_TRUE(DataHelper::ReviewPromptRequested());
    Game::ResetData();
    EXPECT_FALSE(DataHelper::ReviewPromptRequested());
    Load(3);
    EXPECT_TRUE(DataHelper::ReviewPromptRequested());
}

TEST_F(ReviewPromptTest, AfterResetDataAnIdleTriggerWaitsForTheNextRun) {
    Start(Save(3, true));
    Game::ResetData();
    Load(5);
    EXPECT_FALSE(DataHelper::ReviewPromptRequested());
}

}  // namespace
}  // namespace Tarnwell::Template::Tests
