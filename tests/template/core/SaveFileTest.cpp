// The save file: first start, what ends and setters write, failed saves, and recovery from a
// broken or partial file.
#include <cerrno>
#include <filesystem>
#include <vector>

#include "platform/core/Log.h"
#include "template/DataHelper.h"
#include "template/TarnwellSettings.h"
#include "tests/template/core/GameFixture.h"

namespace Tarnwell::Template::Tests {
namespace {

namespace fs = std::filesystem;
using Platform::LogCapture;

// Adds a view of what a recovery leaves in the data directory beside the save itself.
class SaveFileTest : public GameFixture {
protected:
    // Matches by prefix: rfind with start position 0 can only succeed at the very beginning of the
    // name. The order is whatever directory iteration gives, so callers sort the contents or only
    // count the entries.
    std::vector<fs::path> AsideFiles() const {
        std::vector<fs::path> out;
        for (const auto& entry : fs::directory_iterator(DataDir()))
            if (entry.path().filename().string().rfind("Player.json.corrupt-", 0) == 0)
                out.push_back(entry.path());
        return out;
    }
};

TEST_F(SaveFileTest, FirstStartUsesTheAssetDefaultsAndWritesNothing) {
    // The capture starts before Init, so any line start-up logs would land in it and fail the
    // check for silence below.
    LogCapture cap;
    Game::Init();
    const Player& player = Game::Player();
    EXPECT_EQ(player.gameData.level, 1);
    EXPECT_FALSE(player.gameData.reviewPromptRequested);
    EXPECT_TRUE(player.gameData.playedTutorialScenes.empty());
    // The test asset's values, not the record's built-in 3 and 60.
    EXPECT_EQ(player.settings, (Settings{5, 45}));
    EXPECT_EQ(Platform::Application::TargetFrameRate(), 45);
    EXPECT_FALSE(SaveExists());
    EXPECT_TRUE(cap.Lines().empty());

    // Settings() hands out a reference into the live player, so this line really changes it. Were
    // the asset's record shared rather than copied, its 5 would turn into 99 here.
    DataHelper::Settings().reviewPromptLevel = 99;  // the player's copy is the player's own
    EXPECT_EQ(TarnwellSettings::Instance()->DefaultSettings.reviewPromptLevel, 5);
}

TEST_F(SaveFileTest, AnExistingFileIsReadWithItsOwnSettings) {
    WriteSave(TestSupport::ReadFile(TestSupport::FixturePath("template/Player-saved.json")));
    LogCapture cap;
    Game::Init();
    // Level 4 and settings 2 and 30 all differ from the first-start values 1, 5 and 45, so a value
    // that fell back to a default would show.
    EXPECT_EQ(DataHelper::LevelNo(), 4);
    EXPECT_EQ(DataHelper::Settings(), (Settings{2, 30}));
    EXPECT_EQ(Platform::Application::TargetFrameRate(), 30);
    ASSERT_EQ(DataHelper::Data().playedTutorialScenes.size(), 1u);
    const SceneData expected("tut-1", "Tutorial", SceneType::Tutorial);
    // Compared by content through EqualsObject, because the loaded scene is a different object
    // from the expected one.
    EXPECT_TRUE(DataHelper::Data().playedTutorialScenes[0]->EqualsObject(&expected));
    EXPECT_TRUE(cap.Lines().empty());
}

TEST_F(SaveFileTest, SavedFileIsPrettyAndHoldsEveryKeyInOrder) {
    Game::Init();
    // Pushed straight into the live data, which writes nothing by itself. The setter that follows
    // saves the whole player, and the scene goes to disk with it.
    DataHelper::Data().playedTutorialScenes.push_back(
        std::make_shared<SceneData>("t", "Tut", SceneType::Tutorial));
    DataHelper::SetReviewPromptRequested(true);
    const std::string text = SaveText();
    // Looks at the raw text, since parsing would drop the whitespace: keys sit two spaces deep at
    // the first level and four at the second.
    EXPECT_NE(text.find("\n  \"gameData\": {\n    \"level\": 1,"), std::string::npos) << text;

    // ordered_json keeps keys in file order. The plain json type sorts them by name, which would
    // hide a change in the order written.
    const auto saved = nlohmann::ordered_json::parse(text);
    auto keys = [](const nlohmann::ordered_json& j) {
        std::vector<std::string> out;
        for (const auto& item : j.items()) out.push_back(item.key());
        return out;
    };
    EXPECT_EQ(keys(saved), (std::vector<std::string>{"gameData", "settings"}));
    EXPECT_EQ(keys(saved["gameData"]),
              (std::vector<std::string>{"level", "reviewPromptRequested", "playedTutorialScenes"}));
    EXPECT_EQ(keys(saved["gameData"]["playedTutorialScenes"][0]),
              (std::vector<std::string>{"Guid", "SceneName", "SceneType"}));
    // The scene type is stored as its number, so renumbering the enum would change the meaning of
    // existing saves.
    EXPECT_EQ(saved["gameData"]["playedTutorialScenes"][0]["SceneType"], 1);
    EXPECT_EQ(saved["gameData"]["reviewPromptRequested"], true);
    EXPECT_EQ(keys(saved["settings"]), (std::vector<std::string>{"reviewPromptLevel", "targetFramerate"}));
}

TEST_F(SaveFileTest, WinWritesTheAdvancedLevelAfterTheListenersRan) {
    Game::Init();
    // Set before the load so that the level record starts from 4 too; the setter also puts 4 in
    // the file, which the listener reads back.
    DataHelper::SetLevelNo(4);
    struct Seen {
        int32_t dataLevel, levelNo, fileLevel;
    };
    std::vector<Seen> seen;
    // Takes all three values while the Ended notification is running. They must all still be 4: a
    // listener sees the level that was just played, and the advance to 5 reaches data and file
    // only afterwards.
    auto sub = Game::LevelData().StateChanged.Subscribe([&](LevelState s, LevelData& d) {
        if (s == LevelState::Ended)
            seen.push_back({DataHelper::Data().level, d.LevelNo(), SaveJson()["gameData"]["level"]});
    });
    LoadLevel();
    Game::Start();
    Game::End(GameResult::Win);

    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].dataLevel, 4);
    EXPECT_EQ(seen[0].levelNo, 4);
    EXPECT_EQ(seen[0].fileLevel, 4);
    EXPECT_EQ(SaveJson()["gameData"]["level"], 5);

    LogCapture quiet;            // ending an ended level warns; not what this is about
    Game::End(GameResult::Win);  // a second win in a row advances again
    // No load or start lies between the two wins, yet the level goes from 5 to 6: the advance does
    // not depend on the record having been in play.
    EXPECT_EQ(SaveJson()["gameData"]["level"], 6);
}

TEST_F(SaveFileTest, OnlyAWinChangesTheSavedData) {
    for (GameResult result : {GameResult::Lose, GameResult::None}) {
        Game::Init();
        DataHelper::SetLevelNo(4);
        // Taken after SetLevelNo, which guarantees that a file exists to be read and compared.
        const std::string before = SaveText();
        LoadLevel();
        Game::Start();
        Game::End(result);
        EXPECT_EQ(DataHelper::LevelNo(), 4);
        // Compares the full text rather than the level alone, so a change to any other saved value
        // would fail as well.
        EXPECT_EQ(SaveText(), before);
    }
}

TEST_F(SaveFileTest, LevelNoFloorsAtOneAndSaves) {
    Game::Init();
    // Pairs of the value given and the value kept: 0 and -3 are both raised to 1, while 1 and 7
    // pass unchanged.
    for (auto [given, stored] : std::vector<std::pair<int32_t, int32_t>>{{0, 1}, {-3, 1}, {1, 1}, {7, 7}}) {
        DataHelper::SetLevelNo(given);
        EXPECT_EQ(DataHelper::LevelNo(), stored) << given;
        EXPECT_EQ(SaveJson()["gameData"]["level"], stored) << given;
    }
}

TEST_F(SaveFileTest, ResetDataSavesFreshDataAndRaisesDataReset) {
    WriteSave(TestSupport::ReadFile(TestSupport::FixturePath("template/Player-saved.json")));
    Game::Init();
    LoadLevel();
    // 12 is neither the saved 30 nor the default 45, so a reset that applied either rate again
    // would be noticed at the end.
    Platform::Application::SetTargetFrameRate(12);
    int resets = 0;
    bool savedBeforeRaise = false;
    auto sub = Game::DataReset().Subscribe([&] {
        ++resets;
        // The file said level 4 before the reset. Reading 1 inside the handler shows that the save
        // was finished before subscribers were told, so they may rely on the file.
        savedBeforeRaise = SaveJson()["gameData"]["level"] == 1;
    });

    Game::ResetData();

    EXPECT_EQ(resets, 1);
    EXPECT_TRUE(savedBeforeRaise);
    const auto saved = SaveJson();
    EXPECT_EQ(saved["gameData"]["level"], 1);
    EXPECT_TRUE(saved["gameData"]["playedTutorialScenes"].empty());
    EXPECT_EQ(saved["settings"]["reviewPromptLevel"], 5);  // fresh asset defaults
    EXPECT_EQ(saved["settings"]["targetFramerate"], 45);
    // LoadLevel gave the record level 4 before the reset. Only the player's data goes back to 1,
    // so the two differ until another load.
    EXPECT_EQ(Game::LevelData().LevelNo(), 4);  // the record is left alone
    EXPECT_EQ(Platform::Application::TargetFrameRate(), 12);
}

TEST_F(SaveFileTest, MissingDirectoryFailsEverySaveWithOneErrorAndLeavesTheOldFile) {
    Game::Init();
    DataHelper::SetLevelNo(3);
    const std::string before = SaveText();
    const fs::path moved = fs::path(DataDir()).string() + "-away";
    // Renaming the directory takes away the place to save to but keeps the old file intact for the
    // comparison later.
    fs::rename(DataDir(), moved);

    LogCapture cap;
    DataHelper::SetLevelNo(8);
    DataHelper::SetReviewPromptRequested(true);
    // One error for each of the two setters: a failed save neither stops the next attempt nor
    // silences its report.
    EXPECT_EQ(cap.Errors(),
              (std::vector<std::string>{"Directory does not exists", "Directory does not exists"}));
    EXPECT_EQ(DataHelper::LevelNo(), 8);  // play goes on with the data in memory

    fs::rename(moved, DataDir());
    EXPECT_EQ(SaveText(), before);
    // The flag is already true in memory, so this step also needs the setter to save when the
    // value does not change. The 8 that could not be written earlier goes out with it.
    DataHelper::SetReviewPromptRequested(true);  // the next good save carries every change
    EXPECT_EQ(SaveJson()["gameData"]["level"], 8);
}

TEST_F(SaveFileTest, AFailedWriteIsReportedAndTheOldFileStays) {
    Game::Init();
    DataHelper::SetLevelNo(3);
    const std::string before = SaveText();
    // The hook is asked at named steps of the file replacement and answers with an errno value, or
    // 0 to let the step go on. ENOSPC stands for a full disk, raised here only while writing.
    Platform::Files::SetReplaceFaultForTests(
        [](std::string_view step) { return step == "write" ? ENOSPC : 0; });
    LogCapture cap;
    const bool saved = DataHelper::TrySave(Game::Player(), SavePath());
    // Cleared before the checks, because a failing ASSERT leaves the test early and the fault
    // would otherwise stay installed.
    Platform::Files::SetReplaceFaultForTests(nullptr);
    EXPECT_FALSE(saved);
    ASSERT_EQ(cap.Errors().size(), 1u);
    EXPECT_NE(cap.Errors()[0].find(SavePath()), std::string::npos) << cap.Errors()[0];
    EXPECT_EQ(SaveText(), before);
}

// Covers text that does not parse and text that parses but is not an object. Both kinds take the
// same path: one error, the file moved aside, default data.
TEST_F(SaveFileTest, UnparsableFileIsMovedAsideAndTheGameStartsFresh) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"{ \"gameData\": { \"level\": 4 ", "syntax error"},
        {"", "syntax error"},
        {"[1, 2]", "expected an object, found an array"},
        {"42", "expected an object, found an integer"},
    };
    std::vector<std::string> contents;
    for (const auto& [text, reason] : cases) {
        // Makes the next Init a first one again. The files moved aside by earlier cases stay in
        // the directory, which the count after the loop depends on.
        Game::ResetForTests();
        WriteSave(text);
        contents.push_back(text);
        LogCapture cap;
        Game::Init();

        EXPECT_EQ(DataHelper::LevelNo(), 1) << text;
        EXPECT_EQ(DataHelper::Settings(), (Settings{5, 45}));
        // The broken file is moved, not copied, and start-up writes no replacement, so the save
        // path is vacant until something saves.
        EXPECT_FALSE(SaveExists()) << text;
        const auto errors = cap.Errors();
        ASSERT_EQ(errors.size(), 1u) << text;
        EXPECT_EQ(errors[0].rfind(SavePath() + " cannot be read (", 0), 0u) << errors[0];
        EXPECT_NE(errors[0].find(reason), std::string::npos) << errors[0];
        EXPECT_NE(errors[0].find("moved it aside to " + SavePath() + ".corrupt-"), std::string::npos)
            << errors[0];
        EXPECT_TRUE(cap.Warnings().empty());
    }
    // Every broken file is kept, none overwritten, even several within the same second.
    std::vector<std::string> kept;
    for (const auto& path : AsideFiles()) kept.push_back(TestSupport::ReadFile(path.string()));
    // Both lists are sorted because neither the directory order nor the aside names need follow
    // the order of the cases; only the contents are matched.
    std::sort(kept.begin(), kept.end());
    std::sort(contents.begin(), contents.end());
    EXPECT_EQ(kept, contents);

    DataHelper::SetLevelNo(2);  // the first save after recovery writes a whole new file
    EXPECT_EQ(SaveJson()["gameData"]["level"], 2);
    EXPECT_EQ(AsideFiles().size(), cases.size());
}

TEST_F(SaveFileTest, PartialFileKeepsGoodValuesAndWarnsOncePerBadKey) {
    WriteSave(TestSupport::ReadFile(TestSupport::FixturePath("template/Player-partial.json")));
    LogCapture cap;
    Game::Init();

    // Comparing the whole list fixes the number, wording and order of the warnings: each bad key
    // is named by its full path, with an index for list entries.
    EXPECT_EQ(cap.Warnings(),
              (std::vector<std::string>{
                  SavePath() + ": gameData.reviewPromptRequested: missing; using the default for it",
                  SavePath() + ": gameData.playedTutorialScenes[1]: expected an object, found an "
                               "integer; using the default for it",
                  SavePath() + ": settings.targetFramerate: expected an integer, found a string; "
                               "using the default for it",
              }));
    EXPECT_TRUE(cap.Errors().empty());
    EXPECT_EQ(DataHelper::LevelNo(), 9);
    EXPECT_FALSE(DataHelper::ReviewPromptRequested());
    EXPECT_EQ(DataHelper::Settings(), (Settings{4, 45}));  // good value kept, bad one from the asset
    EXPECT_EQ(Platform::Application::TargetFrameRate(), 45);
    const auto& scenes = DataHelper::Data().playedTutorialScenes;
    ASSERT_EQ(scenes.size(), 2u);  // the catalogue counts entries: the bad one keeps its place
    EXPECT_EQ(scenes[0]->Guid, "tut-1");
    ASSERT_NE(scenes[1], nullptr);
    EXPECT_EQ(scenes[1]->Guid, "");
    // A file that parses as an object is repaired in memory and stays where it is; moving it aside
    // is kept for files that cannot be used at all.
    EXPECT_TRUE(AsideFiles().empty());

    // The next save writes the repaired state: the unusable targetFramerate is replaced on disk by
    // 45, while the good values 9 and 4 are carried over.
    DataHelper::SetReviewPromptRequested(true);
    const auto saved = SaveJson();
    EXPECT_EQ(saved["gameData"]["level"], 9);
    EXPECT_EQ(saved["settings"]["reviewPromptLevel"], 4);
    EXPECT_EQ(saved["settings"]["targetFramerate"], 45);
}

TEST_F(SaveFileTest, PlayerBeforeInitIsAProgrammingError) {
    // Asking for the player too early throws instead of quietly creating one, so a wrong start-up
    // order is found at once.
    EXPECT_THROW(Game::Player(), std::logic_error);
}

}  // namespace
}  // namespace Tarnwell::Template::Tests
