#include "platform/io/DataDirectory.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <map>

#include "platform/core/Log.h"
#include "tests/support/TestSupport.h"

namespace {

namespace fs = std::filesystem;
using Platform::DataDirectory;
using Platform::LogCapture;
using Platform::LogLevel;
using Listing = std::map<std::string, std::string>;  // file name → contents

Listing Read(const fs::path& dir) {
    Listing out;
    std::error_code ec;
    if (!fs::is_directory(dir, ec)) return out;
    for (const auto& e : fs::directory_iterator(dir))
        if (e.is_regular_file()) out[e.path().filename().string()] = TestSupport::ReadFile(e.path().string());
    return out;
}

void Write(const fs::path& dir, const Listing& files) {
    fs::create_directories(dir);
    for (const auto& [name, text] : files) TestSupport::WriteFile((dir / name).string(), text);
}

int Count(const LogCapture& log, LogLevel level) {
    int n = 0;
    for (const auto& line : log.Lines()) n += line.level == level;
    return n;
}

const Listing kOldSave{{"Player.json", "{\"level\":7}"}, {"prefs.db", "db"}, {"prefs.db-wal", "wal"}};

// The old folder against what the new one holds already: what ends where, and what is said.
TEST(DataDirectory, MovesAnOldSaveOnceWithoutReplacingANewerOne) {
    struct Case {
        const char* name;
        Listing oldFiles, newFiles;
        DataDirectory::MoveResult result;
        Listing newAfter, oldAfter;  // oldAfter empty: the old folder is gone
        int infos, warnings;
    };
    const Case cases[] = {
        {"into an empty place", kOldSave, {}, DataDirectory::MoveResult::Moved, kOldSave, {}, 1, 0},
        {"beside other files",
         kOldSave,
         {{"lock", ""}},
         DataDirectory::MoveResult::Moved,
         {{"Player.json", "{\"level\":7}"}, {"prefs.db", "db"}, {"prefs.db-wal", "wal"}, {"lock", ""}},
         {},
         1,
         0},
        {"over a newer save",
         kOldSave,
         {{"Player.json", "{\"level\":9}"}},
         DataDirectory::MoveResult::Moved,
         {{"Player.json", "{\"level\":9}"}, {"prefs.db", "db"}, {"prefs.db-wal", "wal"}},
         {{"Player.json", "{\"level\":7}"}},
         1,
         1},
        {"an empty old folder",
         {},
         {{"Player.json", "{}"}},
         DataDirectory::MoveResult::NothingToMove,
         {{"Player.json", "{}"}},
         {},
         0,
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestSupport::TempDir dir;
        const fs::path to = dir.Path() / "punchrun", from = DataDirectory::OldPlaceIn(to.string());
        Write(from, c.oldFiles);
        if (!c.newFiles.empty()) Write(to, c.newFiles);
        LogCapture log;
        EXPECT_EQ(DataDirectory::MoveOldSave(from.string(), to.string()), c.result);
        EXPECT_EQ(Read(to), c.newAfter);
        EXPECT_EQ(Read(from), c.oldAfter);
        EXPECT_EQ(fs::exists(from), !c.oldAfter.empty());
        EXPECT_EQ(Count(log, LogLevel::Info), c.infos);
        EXPECT_EQ(Count(log, LogLevel::Warning), c.warnings);
        // A second start finds nothing more to do and says nothing more.
        LogCapture again;
        if (c.oldAfter.empty()) {
            EXPECT_EQ(DataDirectory::MoveOldSave(from.string(), to.string()),
                      DataDirectory::MoveResult::NothingToMove);
            EXPECT_TRUE(again.Lines().empty());
        }
    }
}

TEST(DataDirectory, AFailedMovePutsBackWhatWentOverAndKeepsTheOldPlace) {
    for (const char* failing : {"Player.json", "prefs.db", "prefs.db-wal"}) {
        SCOPED_TRACE(failing);
        TestSupport::TempDir dir;
        const fs::path to = dir.Path() / "punchrun", from = DataDirectory::OldPlaceIn(to.string());
        Write(from, kOldSave);
        DataDirectory::SetMoveFaultForTests(
            [&](std::string_view entry) { return entry == failing ? EXDEV : 0; });
        LogCapture log;
        EXPECT_EQ(DataDirectory::MoveOldSave(from.string(), to.string()), DataDirectory::MoveResult::Failed);
        DataDirectory::SetMoveFaultForTests(nullptr);
        EXPECT_EQ(Read(from), kOldSave);
        EXPECT_TRUE(Read(to).empty());
        ASSERT_EQ(Count(log, LogLevel::Error), 1);
        const std::string line = log.Lines().back().text;
        EXPECT_NE(line.find(from.string()), std::string::npos) << line;
        EXPECT_NE(line.find(failing), std::string::npos) << line;
    }
}

TEST(DataDirectory, ANewPlaceThatIsAFileLeavesTheSaveWhereItIs) {
    TestSupport::TempDir dir;
    const fs::path to = dir.Path() / "taken", from = dir.Path() / "old";
    Write(from, kOldSave);
    TestSupport::WriteFile(to.string(), "not a folder");
    LogCapture log;
    EXPECT_EQ(DataDirectory::MoveOldSave(from.string(), to.string()), DataDirectory::MoveResult::Failed);
    EXPECT_EQ(Read(from), kOldSave);
    EXPECT_EQ(TestSupport::ReadFile(to.string()), "not a folder");
    EXPECT_EQ(Count(log, LogLevel::Error), 1);
}

// The default place has the game's name once, under XDG_DATA_HOME, and takes the old save in.
TEST(DataDirectory, DefaultIsTheXdgDataHomeWithTheOldSaveMovedIn) {
    TestSupport::TempDir dir;
    const char* before = std::getenv("XDG_DATA_HOME");
    const std::string saved = before ? before : "";
    setenv("XDG_DATA_HOME", dir.Path().c_str(), 1);
    Write(dir.Path() / "punchrun" / "punchrun", kOldSave);
    DataDirectory::Reset();
    LogCapture log;
    const std::string path = DataDirectory::Get();
    DataDirectory::Reset();
    if (before)
        setenv("XDG_DATA_HOME", saved.c_str(), 1);
    else
        unsetenv("XDG_DATA_HOME");
    EXPECT_EQ(fs::path(path), dir.Path() / "punchrun");
    EXPECT_EQ(Read(path), kOldSave);
    EXPECT_EQ(Count(log, LogLevel::Info), 1);
}

}  // namespace
