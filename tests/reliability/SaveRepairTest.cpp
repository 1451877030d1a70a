// A save that parses but holds a value of the wrong type (or lacks one) is repaired on reading,
// and the first save would then replace the original for good: its bytes are copied aside first.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/io/Files.h"
#include "template/DataHelper.h"
#include "template/Game.h"
#include "tests/reliability/SaveFaults.h"

namespace Reliability {
namespace {

using Tarnwell::Template::DataHelper;
using Tarnwell::Template::Game;

class SaveRepair : public DataDirTest {
protected:
    std::vector<std::string> Originals() const {
        std::vector<std::string> found;
        for (const auto& name : Files())
            if (name.rfind("Player.json.original-", 0) == 0) found.push_back(name);
        return found;
    }
};

TEST_F(SaveRepair, TheOriginalOfARepairedSaveIsKeptByteForByteBeforeTheFirstSave) {
    const struct {
        const char* what;
        std::string text;
        int level;  // what the game plays after reading it
    } cases[] = {
        {"level as a string", R"({"gameData": {"level": "5", "reviewPromptRequested": false, "playedTutorialScenes": []},
                               "settings": {"reviewPromptLevel": 5, "targetFramerate": 60}})",
         1},
        {"progress as a list", R"({"gameData": [7, 8], "settings": {"reviewPromptLevel": 5, "targetFramerate": 60}})",
         1},
        {"a key missing", R"({"gameData": {"level": 6, "playedTutorialScenes": []},
                           "settings": {"reviewPromptLevel": 5, "targetFramerate": 60}})",
         6},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        for (const auto& name : Files()) std::filesystem::remove(_dir.Path() / name);
        TestSupport::WriteFile(SavePath(), c.text);
        Game::ResetForTests();
        Game::Init();
        EXPECT_EQ(DataHelper::LevelNo(), c.level);
        DataHelper::SetLevelNo(c.level + 1);  // the first save rewrites Player.json

        const auto originals = Originals();
        ASSERT_EQ(originals.size(), 1u);
        EXPECT_EQ(TestSupport::ReadFile(_dir / originals[0]), c.text);
        EXPECT_NE(TestSupport::ReadFile(SavePath()), c.text);
    }
}

TEST_F(SaveRepair, ACleanSaveMakesNoCopyAndARepairThatCannotBeCopiedIsNeverOverwritten) {
    SaveLevel(3);
    Game::ResetForTests();
    Game::Init();
    DataHelper::SetLevelNo(4);
    EXPECT_TRUE(Originals().empty());

    const std::string broken = R"({"gameData": {"level": "9"}, "settings": {}})";
    TestSupport::WriteFile(SavePath(), broken);
    Platform::Files::SetReplaceFaultForTests([](std::string_view step) { return step == "write" ? ENOSPC : 0; });
    Game::ResetForTests();
    Game::Init();
    Platform::Files::SetReplaceFaultForTests(nullptr);
    DataHelper::SetLevelNo(2);  // a disk that had room again must still not take the only copy
    EXPECT_EQ(TestSupport::ReadFile(SavePath()), broken);
    EXPECT_TRUE(Originals().empty());
}

}  // namespace
}  // namespace Reliability
