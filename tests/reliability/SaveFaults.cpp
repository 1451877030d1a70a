/*
 * Lets a test drive the game's saving in its own process or start the real binary through a shell.
 * The in-process side rests on static state, so the data directory is set before the game is
 * reset, and both are undone after each test. SaveLevel writes through the game while SavedText
 * builds the expected text from a new Player, so the two can be compared byte for byte.
 */
#include "tests/reliability/SaveFaults.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>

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
    // Cleared first: a hook may refer to locals of a test that an ASSERT has already left.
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
    // Forgets the player in memory, so Init starts from what the file holds now.
    Game::ResetForTests();
    Game::Init();
    DataHelper::SetLevelNo(level);
}

std::string SavedText(int level) {
    Tarnwell::Template::Player player;
    player.gameData.level = level;
    return Platform::Json::ToText(player, true);
}

Immutable::Immutable(const std::string& path) : _fd(open(path.c_str(), O_RDONLY | O_CLOEXEC)) {
    if (_fd < 0 || ioctl(_fd, FS_IOC_GETFLAGS, &_flags) != 0) return;
    // Adds one flag to those read, so the destructor can put the old set back.
    int flags = _flags | FS_IMMUTABLE_FL;
    _set = ioctl(_fd, FS_IOC_SETFLAGS, &flags) == 0;
}

Immutable::~Immutable() {
    if (_set) ioctl(_fd, FS_IOC_SETFLAGS, &_flags);
    if (_fd >= 0) close(_fd);
}

GameRun RunGame(const std::string& workDir, const std::string& args) {
    // The game finds its content from its own place, not the working directory: a folder that
    // brings a content copy of its own names it.
    const std::string content =
        std::filesystem::is_directory(std::filesystem::path(workDir) / "content") ? "--content-dir content " : "";
    return GameTests::RunGame(content + args, "cd '" + workDir + "' && ");
}

void ExpectNoCrashReport(const GameRun& run) {
    // The exit code alone is not enough: UBSan by default prints its "runtime error" and lets the
    // program run on.
    for (const char* crash : {"AddressSanitizer", "runtime error", "terminate called", "LeakSanitizer"})
        EXPECT_EQ(run.out.find(crash), std::string::npos) << run.out;
}

}  // namespace Reliability
