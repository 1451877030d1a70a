// A save that cannot be written (disk full, an I/O error, a directory that refuses changes) keeps
// the old "Player.json" byte for byte, leaves no temporary file behind, logs one error naming
// the file and the system's reason, and the game goes on with its progress in memory.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "platform/core/Log.h"
#include "platform/io/Files.h"
#include "template/DataHelper.h"
#include "template/Game.h"
#include "tests/reliability/SaveFaults.h"

namespace Reliability {
namespace {

using Tarnwell::Template::DataHelper;
using Tarnwell::Template::Game;

class SaveWriteFailure : public DataDirTest {};

TEST_F(SaveWriteFailure, AFailingStepKeepsTheOldSaveAndLogsWhy) {
    const struct {
        const char* step;
        int error;
    } cases[] = {
        {"create", ENOSPC}, {"write", ENOSPC}, {"sync", EIO}, {"close", ENOSPC}, {"rename", EROFS}, {"create", EACCES},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.step) + ": " + std::strerror(c.error));
        SaveLevel(4);
        Platform::Files::SetReplaceFaultForTests(
            [&c](std::string_view step) { return step == c.step ? c.error : 0; });
        Platform::LogCapture log;
        EXPECT_FALSE(DataHelper::TrySave(Game::Player(), SavePath()));
        DataHelper::SetLevelNo(9);  // the game's own save path: it must not throw either
        Platform::Files::SetReplaceFaultForTests(nullptr);

        EXPECT_EQ(TestSupport::ReadFile(SavePath()), SavedText(4));
        EXPECT_EQ(Files(), std::vector<std::string>{"Player.json"});
        ASSERT_EQ(log.Errors().size(), 2u);
        for (const std::string& line : log.Errors()) {
            EXPECT_NE(line.find(SavePath()), std::string::npos) << line;
            EXPECT_NE(line.find(std::strerror(c.error)), std::string::npos) << line;
        }
        EXPECT_EQ(DataHelper::LevelNo(), 9);
        // Once the disk has room again, the next save writes what the game holds.
        Game::SaveData();
        EXPECT_EQ(TestSupport::ReadFile(SavePath()), SavedText(9));
    }
}

// Makes a directory immutable for its lifetime (no file may be created, renamed or removed in
// it, even by root). Needs CAP_LINUX_IMMUTABLE and a file system with the attribute.
TEST_F(SaveWriteFailure, AReadOnlyDirectoryKeepsTheOldSaveAndLogsWhy) {
    SaveLevel(4);
    Platform::LogCapture log;
    {
        Immutable readOnly(_dir.Path().string());
        if (!readOnly.Set()) GTEST_SKIP() << "cannot make a directory immutable here (no CAP_LINUX_IMMUTABLE?)";
        DataHelper::SetLevelNo(9);
    }
    EXPECT_EQ(TestSupport::ReadFile(SavePath()), SavedText(4));
    EXPECT_EQ(Files(), std::vector<std::string>{"Player.json"});
    ASSERT_EQ(log.Errors().size(), 1u);
    EXPECT_NE(log.Errors()[0].find(SavePath()), std::string::npos) << log.Errors()[0];
    EXPECT_NE(log.Errors()[0].find(std::strerror(EPERM)), std::string::npos) << log.Errors()[0];
    EXPECT_EQ(DataHelper::LevelNo(), 9);
}

}  // namespace
}  // namespace Reliability
