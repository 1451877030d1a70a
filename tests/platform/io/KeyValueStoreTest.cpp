/*
 * Runs the integer store against real files in temporary directories, then Prefs on top of it and
 * the data directory that decides where Prefs keeps its file. Several tests write through one
 * store, let it close and open the same path again, so the values they read come from disk. Others
 * damage, occupy or leave out the file: a corrupt one is moved aside and replaced, while one that
 * cannot be opened leaves the values in memory. LogCapture shows that ordinary use logs nothing
 * and that each failure logs one error. The data directory is shared state, so the tests that
 * change it reset it at the end.
 */
#include "platform/io/KeyValueStore.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <limits>
#include <regex>

#include "platform/core/Log.h"
#include "platform/io/DataDirectory.h"
#include "platform/io/Files.h"
#include "tests/support/TestSupport.h"

namespace {

using Platform::KeyValueStore;
using Platform::LogCapture;
using Platform::Prefs;

// directory_iterator gives entries in no particular order, so the names are sorted to make them
// comparable with a fixed list.
std::vector<std::string> Listing(const std::filesystem::path& dir) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

TEST(KeyValueStore, KeepsValuesAcrossReopen) {
    TestSupport::TempDir dir;
    const std::string path = dir / "prefs.db";
    LogCapture log;
    {
        // The inner scope closes the store, so the checks after it see only what reached the file.
        KeyValueStore store(path);
        ASSERT_TRUE(store.IsOpen());
        EXPECT_FALSE(store.InMemory());
        EXPECT_FALSE(store.HasKey("AttemptCount"));
        EXPECT_EQ(store.GetInt("AttemptCount", 1), 1);
        EXPECT_TRUE(store.SetInt("AttemptCount", 4));
        EXPECT_TRUE(store.SetInt("AttemptCount", 5));  // overwrites
        // The two ends of the 32-bit range must come back unchanged.
        EXPECT_TRUE(store.SetInt("Strings_IDX", std::numeric_limits<std::int32_t>::min()));
        EXPECT_TRUE(store.SetInt("Strings_SEED", std::numeric_limits<std::int32_t>::max()));
        EXPECT_TRUE(store.SetInt("", 9));
        // The quotes and the SQL inside this key must be stored as plain text and never run as
        // part of a statement.
        EXPECT_TRUE(store.SetInt("it's \"quoted\"; DROP TABLE kv; --", 11));
        EXPECT_TRUE(store.SetInt("gone", 1));
        EXPECT_TRUE(store.DeleteKey("gone"));
        // Deleting a key that does not exist counts as success.
        EXPECT_TRUE(store.DeleteKey("never there"));
    }
    KeyValueStore store(path);
    EXPECT_EQ(store.GetInt("AttemptCount", 1), 5);
    EXPECT_TRUE(store.HasKey("AttemptCount"));
    EXPECT_EQ(store.GetInt("Strings_IDX"), std::numeric_limits<std::int32_t>::min());
    EXPECT_EQ(store.GetInt("Strings_SEED"), std::numeric_limits<std::int32_t>::max());
    EXPECT_EQ(store.GetInt(""), 9);
    EXPECT_EQ(store.GetInt("it's \"quoted\"; DROP TABLE kv; --"), 11);
    EXPECT_FALSE(store.HasKey("gone"));
    EXPECT_EQ(store.GetInt("gone", -2), -2);
    EXPECT_TRUE(store.DeleteAll());
    EXPECT_FALSE(store.HasKey("AttemptCount"));
    EXPECT_TRUE(log.Lines().empty());
}

TEST(KeyValueStore, CorruptFileIsMovedAsideAndRecreated) {
    TestSupport::TempDir dir;
    const std::string path = dir / "prefs.db";
    const std::string broken = TestSupport::ReadFile(TestSupport::FixturePath("io/corrupt.db"));
    TestSupport::WriteFile(path, broken);
    LogCapture log;
    {
        KeyValueStore store(path);
        // Corruption does not make the open fail: the store is open, backed by a file and empty.
        ASSERT_TRUE(store.IsOpen());
        EXPECT_FALSE(store.InMemory());
        EXPECT_FALSE(store.HasKey("AttemptCount"));
        EXPECT_TRUE(store.SetInt("AttemptCount", 2));
    }
    ASSERT_EQ(log.Errors().size(), 1u);
    std::smatch m;
    // A named copy, because std::smatch keeps iterators into the string it matched and would
    // dangle if that were a temporary.
    const std::string line = log.Errors()[0];
    ASSERT_TRUE(
        std::regex_match(line, m,
                         std::regex("KeyValueStore: (.*) could not be opened \\(file is not a database\\); "
                                    "moved it aside to (.*) and started a new store")))
        << line;
    EXPECT_EQ(m[1], path);
    const std::string aside = m[2];
    // The path becomes part of a pattern, so its dots are escaped first. The suffix is .corrupt-,
    // eight digits, a T, six digits and a Z.
    EXPECT_TRUE(std::regex_match(
        aside, std::regex(std::regex_replace(path, std::regex("\\."), "\\.") + "\\.corrupt-\\d{8}T\\d{6}Z")))
        << aside;
    EXPECT_EQ(TestSupport::ReadFile(aside), broken);  // kept as it was, for inspection

    // Cleared so that the check below judges the second open alone: the new file must open without
    // complaint.
    log.Clear();
    KeyValueStore again(path);
    EXPECT_EQ(again.GetInt("AttemptCount", 1), 2);
    EXPECT_TRUE(log.Lines().empty());
    std::vector<std::string> files;  // without the open store's -wal companion
    for (const auto& name : Listing(dir.Path()))
        if (!name.ends_with("-wal") && !name.ends_with("-shm")) files.push_back(name);
    // The name of the moved file is prefs.db plus a suffix, so it sorts after prefs.db itself.
    EXPECT_EQ(files,
              (std::vector<std::string>{"prefs.db", std::filesystem::path(aside).filename().string()}));
}

TEST(KeyValueStore, DamagedPagesAreFoundAtOpen) {
    TestSupport::TempDir dir;
    const std::string path = dir / "prefs.db";
    {
        // The store must be closed before the file is read. With a write-ahead log, recent values
        // can still sit in the -wal companion until the last connection closes.
        KeyValueStore store(path);
        for (int i = 0; i < 400; ++i) store.SetInt("key number " + std::to_string(i), i);
    }
    // A valid header with garbage over the pages behind it: SQLite opens it happily, the check
    // at open does not.
    std::string bytes = TestSupport::ReadFile(path);
    // Makes sure the 400 keys filled several pages, so that the loop below has something to
    // overwrite.
    ASSERT_GT(bytes.size(), 3u * 4096u);
    // Starts at 4096 to leave the first page as it was. The file then still looks like a database,
    // unlike the fixture in the test above.
    for (size_t i = 4096; i < bytes.size(); ++i) bytes[i] = static_cast<char>(0xA5 ^ (i * 31));
    TestSupport::WriteFile(path, bytes);

    LogCapture log;
    KeyValueStore store(path);
    EXPECT_FALSE(store.InMemory());
    ASSERT_EQ(log.Errors().size(), 1u);
    EXPECT_THAT(log.Errors()[0], testing::StartsWith("KeyValueStore: " + path + " could not be opened ("));
    EXPECT_THAT(log.Errors()[0], testing::HasSubstr("); moved it aside to " + path + ".corrupt-"));
    EXPECT_FALSE(store.HasKey("key number 1"));
    EXPECT_TRUE(store.SetInt("key number 1", 1));
    EXPECT_EQ(store.GetInt("key number 1"), 1);
}

TEST(KeyValueStore, SecondCorruptionInTheSameSecondGetsItsOwnName) {
    TestSupport::TempDir dir;
    const std::string path = dir / "prefs.db";
    LogCapture log;
    for (int i = 0; i < 2; ++i) {
        TestSupport::WriteFile(path, "garbage " + std::to_string(i) + std::string(200, 'x'));
        // Closed at the end of each round, before the next one overwrites the file.
        KeyValueStore store(path);
        EXPECT_TRUE(store.IsOpen());
    }
    ASSERT_EQ(log.Errors().size(), 2u);
    int asides = 0;
    for (const auto& name : Listing(dir.Path()))
        if (name.find(".corrupt-") != std::string::npos) ++asides;
    // Both rounds normally fall within one second and so get the same time stamp. Two files must
    // remain even then, or the second move would have replaced the first file.
    EXPECT_EQ(asides, 2);
}

TEST(KeyValueStore, FileInUseIsNeverMovedAside) {
    TestSupport::TempDir dir;
    const std::string path = dir / "prefs.db";
    // Stays open to the end, so the file is in use when the second store tries it.
    KeyValueStore first(path);
    ASSERT_TRUE(first.SetInt("AttemptCount", 2));
    LogCapture log;
    KeyValueStore second;
    EXPECT_FALSE(second.Open(path));  // waits for the lock, then gives up
    EXPECT_TRUE(second.InMemory());
    ASSERT_EQ(log.Errors().size(), 1u);
    EXPECT_THAT(log.Errors()[0], testing::StartsWith("KeyValueStore: cannot open " + path + " ("));
    EXPECT_THAT(log.Errors()[0], testing::EndsWith("); keeping values in memory for this run; the file is left as it is"));
    // A file in use is not a broken one; moving it would take it away from the first store, which
    // must still read its value below.
    for (const auto& name : Listing(dir.Path())) EXPECT_EQ(name.find(".corrupt-"), std::string::npos) << name;
    EXPECT_EQ(first.GetInt("AttemptCount"), 2);
}

// Several values in one write: each is there after a reopen, whether new or replacing one.
TEST(KeyValueStore, SetIntsKeepsEveryValueAcrossReopen) {
    TestSupport::TempDir dir;
    const std::string path = dir / "prefs.db";
    LogCapture log;
    {
        KeyValueStore store(path);
        EXPECT_TRUE(store.SetInt("WindowX", 1));
        // Mixes a key that exists with two new ones, so the batch has to replace as well as
        // insert.
        EXPECT_TRUE(store.SetInts({{"WindowX", -20}, {"WindowWidth", 540}, {"WindowHeight", 960}}));
        EXPECT_TRUE(store.SetInts({}));
        EXPECT_EQ(store.GetInt("WindowX"), -20);
    }
    KeyValueStore store(path);
    EXPECT_EQ((std::vector<int>{store.GetInt("WindowX"), store.GetInt("WindowWidth"), store.GetInt("WindowHeight")}),
              (std::vector<int>{-20, 540, 960}));
    EXPECT_TRUE(store.SetInt("After", 2));  // the batch left no transaction open
    EXPECT_TRUE(log.Lines().empty());

    KeyValueStore memory;  // a file that cannot be made: the values live in memory
    // Open returns false because nothing will be kept on disk, yet the store accepts and returns
    // values.
    EXPECT_FALSE(memory.Open(dir / "missing/prefs.db"));
    EXPECT_TRUE(memory.SetInts({{"a", 1}, {"b", 2}}));
    EXPECT_EQ(memory.GetInt("b"), 2);
    EXPECT_FALSE(KeyValueStore().SetInts({{"a", 1}}));  // closed
}

TEST(KeyValueStore, UncreatableFileKeepsValuesInMemory) {
    TestSupport::TempDir dir;
    const std::string path = dir / "missing/prefs.db";
    LogCapture log;
    KeyValueStore store;
    EXPECT_FALSE(store.Open(path));
    EXPECT_TRUE(store.InMemory());
    // Without an existing file, the message ends at "for this run" and does not add that the file
    // is left as it is.
    EXPECT_EQ(log.Errors(),
              std::vector<std::string>{"KeyValueStore: cannot open " + path +
                                       " (unable to open database file); keeping values in memory for "
                                       "this run"});
    EXPECT_TRUE(store.SetInt("AttemptCount", 3));
    EXPECT_EQ(store.GetInt("AttemptCount", 1), 3);
}

TEST(KeyValueStore, ClosedStoreGivesDefaults) {
    // Never opened, which is not the same as being in memory: writes are refused and reads give
    // the caller's default.
    KeyValueStore store;
    EXPECT_FALSE(store.IsOpen());
    EXPECT_EQ(store.GetInt("x", 6), 6);
    EXPECT_FALSE(store.SetInt("x", 1));
    EXPECT_FALSE(store.HasKey("x"));
}

TEST(Prefs, UsesPrefsDbInTheDataDirectory) {
    TestSupport::TempDir first, second;
    // The slash at the end is dropped, so Get returns the path without it.
    Platform::DataDirectory::Set(first.Path().string() + "/");
    EXPECT_EQ(Platform::DataDirectory::Get(), first.Path().string());
    EXPECT_EQ(Prefs::Path(), first / "prefs.db");
    EXPECT_FALSE(Prefs::Stored());  // a first start: nothing made yet, and asking makes nothing
    EXPECT_FALSE(Platform::Files::Exists(first / "prefs.db"));
    Prefs::SetInt("AttemptCount", 8);
    EXPECT_TRUE(Prefs::Stored());
    EXPECT_TRUE(Platform::Files::Exists(first / "prefs.db"));
    // Forces the next read to come from the file instead of the store that wrote the value.
    Prefs::Reopen();
    EXPECT_EQ(Prefs::GetInt("AttemptCount", 1), 8);
    EXPECT_TRUE(Prefs::HasKey("AttemptCount"));

    Platform::DataDirectory::Set(second.Path().string());  // closes the store: next use opens there
    EXPECT_FALSE(Prefs::Stored());
    EXPECT_FALSE(Prefs::HasKey("AttemptCount"));
    EXPECT_EQ(Prefs::GetInt("AttemptCount", 1), 1);
    Prefs::SetInt("Other", 1);
    Prefs::DeleteKey("Other");
    EXPECT_FALSE(Prefs::HasKey("Other"));
    Prefs::Close();
    // Comes after Close, so that neither the store nor the directory setting still points at the
    // temporary directories when they go out of scope.
    Platform::DataDirectory::Reset();
}

TEST(DataDirectory, DefaultsToSdlPrefPathAndCreatesIt) {
    TestSupport::TempDir home;
    const char* old = std::getenv("XDG_DATA_HOME");
    // Copied before setenv, which may invalidate the pointer from getenv. After that, old serves
    // only to tell whether the variable was set.
    std::string saved = old ? old : "";
    setenv("XDG_DATA_HOME", home.Path().c_str(), 1);
    // Drops a directory chosen earlier, so that Get works it out again from the changed
    // environment.
    Platform::DataDirectory::Reset();
    const std::string dir = Platform::DataDirectory::Get();
    EXPECT_EQ(dir, home / "punchrun");  // the game's name once: <XDG_DATA_HOME>/punchrun
    EXPECT_TRUE(Platform::Files::DirectoryExists(dir));
    // Set creates the missing parent as well and strips both slashes at the end.
    Platform::DataDirectory::Set(home / "custom/nested//");
    EXPECT_EQ(Platform::DataDirectory::Get(), home / "custom/nested");
    EXPECT_TRUE(Platform::Files::DirectoryExists(home / "custom/nested"));
    Platform::DataDirectory::Reset();
    // A variable that was not set before is removed again, since an empty value is not the same as
    // none.
    if (old)
        setenv("XDG_DATA_HOME", saved.c_str(), 1);
    else
        unsetenv("XDG_DATA_HOME");
}

}  // namespace
