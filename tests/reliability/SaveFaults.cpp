#include "tests/reliability/SaveFaults.h"

#include <algorithm>
#include <filesystem>

#include "platform/io/DataDirectory.h"
#include "platform/io/Files.h"
#include "platform/io/Json.h"
#include "platform/io/KeyValueStore.h"
#include "template/DataHelper.h"
#include "template/Game.h"
#include "template/Player.h"

namespace Reliability {

using Tarnwell::Template::DataHelper;
using Tarnwell::Template::Game;

void DataDirTest::SetUp() {
    Platform::DataDirectory::Set(_dir.Path().string());
    Game::ResetForTests();
}

void DataDirTest::TearDown() {
    Platform::Files::SetReplaceFaultForTests(nullptr);
    Game::ResetForTests();
    Platform::Prefs::Close();
    Platform::DataDirectory::Reset();
}

std::vector<std::string> DataDirTest::Files() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(_dir.Path()))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

void DataDirTest::SaveLevel(int level) {
    Game::ResetForTests();
    Game::Init();
    DataHelper::SetLevelNo(level);
}

std::string SavedText(int level) {
    Tarnwell::Template::Player player;
    player.gameData.level = level;
    return Platform::Json::ToText(player, true);
}

}  // namespace Reliability
