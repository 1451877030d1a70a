/*
 * Checks how a save in an old folder is moved into the new data folder, and which folder is the
 * default. The tests write both folders, run the move, then compare what each holds and count the
 * captured log lines by level. A file that already exists in the new place is kept, and a failed
 * move must leave the old folder complete. The fault hook and the environment variables outlive a
 * single test, so the tests that set them also put them back.
 */
#include "platform/io/DataDirectory.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>

#include "platform/core/Log.h"
#include "tests/support/TestSupport.h"

namespace {

namespace fs = std::filesystem;
using Platform::DataDirectory;
using Platform::LogCapture;
using Platform::LogLevel;
using Listing = std::map<std::string, std::string>;  // file name → contents

// A missing folder gives the same empty listing as an empty one, so tests that care about the
// difference also ask fs::exists. Subfolders are left out, which keeps an old folder nested in the
// new one from showing up in its listing.
Listing Read(const fs::path& dir) {
    Listing out;
    std::error_code ec;
    if (!fs::is_directory(dir, ec)) return out;
    for (const auto& e : fs::directory_iterator(dir))
        if (e.is_regular_file()) out[e.path().filename().string()] = TestSupport::ReadFile(e.path().string());
    return out;
}

// Creates the folder even when there are no files to write, which is what sets up the case with an
// empty old folder.
void Write(const fs::path& dir, const Listing& files) {
    fs::create_directories(dir);
    for (const auto& [name, text] : files) TestSupport::WriteFile((dir / name).string(), text);
}

// The comparison adds 1 for a line of exactly this level and 0 for any other, so more severe lines
// are not included.
int Count(const LogCapture& log, LogLevel level) {
    int n = 0;
    for (const auto& line : log.Lines()) n += line.level == level;
    return n;
}

// The database and its -wal file are listed separately, so a move that took one without the other
// would be noticed.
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
    // In "over a newer save" both places have Player.json. Level 9 stays in the new folder, level
    // 7 stays behind in the old one with a warning, and the two database files still move. The
    // result is Moved even though one file was left.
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
        // Read cannot tell an emptied folder from a removed one, so this checks that the old
        // folder itself is gone once nothing is left in it.
        EXPECT_EQ(fs::exists(from), !c.oldAfter.empty());
        EXPECT_EQ(Count(log, LogLevel::Info), c.infos);
        EXPECT_EQ(Count(log, LogLevel::Warning), c.warnings);
        // A second start finds nothing more to do and says nothing more.
        LogCapture again;
        // Skipped when a file stayed behind, because the old folder then still holds something for
        // a second run to deal with.
        if (c.oldAfter.empty()) {
            EXPECT_EQ(DataDirectory::MoveOldSave(from.string(), to.string()),
                      DataDirectory::MoveResult::NothingToMove);
            EXPECT_TRUE(again.Lines().empty());
        }
    }
}

TEST(DataDirectory, AFailedMovePutsBackWhatWentOverAndKeepsTheOldPlace) {
    // Failing each file in turn covers a failure at the first, middle and last move, whatever
    // order the folder is read in. In the later ones, files that have already gone over must come
    // back.
    for (const char* failing : {"Player.json", "prefs.db", "prefs.db-wal"}) {
        SCOPED_TRACE(failing);
        TestSupport::TempDir dir;
        const fs::path to = dir.Path() / "punchrun", from = DataDirectory::OldPlaceIn(to.string());
        Write(from, kOldSave);
        // The hook gets the entry's name and returns the errno to fail with, or 0 to let the move
        // go on. EXDEV is what a rename across file systems reports.
        DataDirectory::SetMoveFaultForTests(
            [&](std::string_view entry) { return entry == failing ? EXDEV : 0; });
        LogCapture log;
        EXPECT_EQ(DataDirectory::MoveOldSave(from.string(), to.string()), DataDirectory::MoveResult::Failed);
        // The hook refers to this round's loop variable, so it must be removed before the round
        // ends.
        DataDirectory::SetMoveFaultForTests(nullptr);
        EXPECT_EQ(Read(from), kOldSave);
        EXPECT_TRUE(Read(to).empty());
        // Must stop the test on failure, because back() on an empty list of lines would be
        // undefined.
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
    // With a regular file under that name the target folder cannot be created, and that file must
    // survive the attempt too.
    TestSupport::WriteFile(to.string(), "not a folder");
    LogCapture log;
    EXPECT_EQ(DataDirectory::MoveOldSave(from.string(), to.string()), DataDirectory::MoveResult::Failed);
    EXPECT_EQ(Read(from), kOldSave);
    EXPECT_EQ(TestSupport::ReadFile(to.string()), "not a folder");
    EXPECT_EQ(Count(log, LogLevel::Error), 1);
}

// The default place has the game's name once, under XDG_DATA_HOME when that is an absolute path
// (else under ~/.local/share), and takes the old save in.
TEST(DataDirectory, DefaultIsTheXdgDataHomeWithTheOldSaveMovedIn) {
    struct Case {
        const char* name;
        std::optional<std::string> xdg;  // relative to the case's folder when absolute; nullopt: unset
        const char* expected;            // relative to the case's folder
    };
    const Case cases[] = {
        {"XDG_DATA_HOME set", "/xdg", "xdg/punchrun"},
        {"XDG_DATA_HOME unset", std::nullopt, "home/.local/share/punchrun"},
        {"XDG_DATA_HOME empty", "", "home/.local/share/punchrun"},
        {"XDG_DATA_HOME relative", "xdg", "home/.local/share/punchrun"},
    };
    // Copies the value, since the pointer from getenv may become invalid once the variable is
    // changed. An unset variable is kept apart from an empty one.
    auto saved = [](const char* name) -> std::optional<std::string> {
        const char* v = std::getenv(name);
        return v ? std::optional<std::string>(v) : std::nullopt;
    };
    auto restore = [](const char* name, const std::optional<std::string>& v) {
        if (v)
            setenv(name, v->c_str(), 1);
        else
            unsetenv(name);
    };
    const auto xdgBefore = saved("XDG_DATA_HOME"), homeBefore = saved("HOME");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestSupport::TempDir dir;
        // HOME points into the temporary folder in every case, so a fall back to it cannot touch
        // the user's real save.
        setenv("HOME", (dir / "home").c_str(), 1);
        // An absolute value is joined as text, so "/xdg" becomes a folder below the temporary one.
        // The path operator / would drop the left side when the right side is absolute.
        if (!c.xdg)
            unsetenv("XDG_DATA_HOME");
        else if (!c.xdg->empty() && c.xdg->front() == '/')
            setenv("XDG_DATA_HOME", (dir.Path().string() + *c.xdg).c_str(), 1);
        else
            setenv("XDG_DATA_HOME", c.xdg->c_str(), 1);
        const fs::path expected = dir.Path() / c.expected;
        // The old save sits in a second punchrun folder inside the new place, so the name would
        // otherwise appear twice in the path.
        Write(expected / "punchrun", kOldSave);
        // Reset makes Get work out the place from the variables just set. The second Reset keeps
        // later tests from using a path into this temporary folder.
        DataDirectory::Reset();
        LogCapture log;
        const std::string path = DataDirectory::Get();
        DataDirectory::Reset();
        EXPECT_EQ(fs::path(path), expected);
        // Asking for the place is enough to trigger the move; no other call is made.
        EXPECT_EQ(Read(path), kOldSave);
        EXPECT_FALSE(fs::exists(expected / "punchrun"));
        EXPECT_EQ(Count(log, LogLevel::Info), 1);
    }
    // The environment belongs to the whole process, so other tests would otherwise run with a home
    // folder that has been deleted.
    restore("XDG_DATA_HOME", xdgBefore);
    restore("HOME", homeBefore);
}

}  // namespace
