/*
 * Checks the file helpers on real files in temporary folders: joining paths, reading and writing
 * text, replacing a file in one step and moving a file aside. Most of it concerns
 * ReplaceAtomically, which writes a temporary file next to the target and renames it over. A hook
 * makes a chosen step fail or ends the process there, and the tests then check the target, the
 * leftovers in the folder and the error text. Up to the rename the old content must survive; after
 * it the new content is in place even if the call reports failure.
 */
#include "platform/io/Files.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <regex>

#include "tests/support/TestSupport.h"

namespace {

using Platform::Files;
using testing::HasSubstr;
using testing::StartsWith;

// Sorted because directory_iterator gives no fixed order. Hidden files are included, so a leftover
// temporary file shows up.
std::vector<std::string> Listing(const std::filesystem::path& dir) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Removes the replace hook however the test ends.
struct FaultGuard {
    // The hook is called with the name of a step and returns the errno to fail with, or 0 to carry
    // on.
    explicit FaultGuard(Files::ReplaceFault fault) { Files::SetReplaceFaultForTests(std::move(fault)); }
    ~FaultGuard() { Files::SetReplaceFaultForTests(nullptr); }
};

TEST(Files, JoinsPaths) {
    struct Case {
        const char* a;
        const char* b;
        const char* joined;
    };
    // Extra slashes at the seam collapse into one, an empty side adds no slash, and an absolute
    // second path replaces the first.
    for (const Case& c :
         {Case{"data", "Player.json", "data/Player.json"}, Case{"data/", "Player.json", "data/Player.json"},
          Case{"data//", "x/y", "data/x/y"}, Case{"", "Player.json", "Player.json"}, Case{"data", "", "data"},
          Case{"/", "etc", "/etc"}, Case{"data", "/abs", "/abs"},
          Case{"Tarnwell", "Tarnwell Resources", "Tarnwell/Tarnwell Resources"}}) {
        EXPECT_EQ(Files::Join(c.a, c.b), c.joined) << c.a << " + " << c.b;
    }
    // A bare name has no directory and gives an empty string, while a file in the root gives "/"
    // and not an empty string.
    EXPECT_EQ(Files::DirectoryOf("a/b/c.json"), "a/b");
    EXPECT_EQ(Files::DirectoryOf("c.json"), "");
    EXPECT_EQ(Files::DirectoryOf("/c.json"), "/");
}

TEST(Files, WritesReadsAndTellsFilesFromDirectories) {
    TestSupport::TempDir dir;
    const std::string path = dir / "a.txt";
    EXPECT_FALSE(Files::Exists(path));
    std::string error;
    // The literal is converted up to its first zero character, so "!" is never passed on and the
    // text read back ends at "world".
    ASSERT_TRUE(Files::WriteText(path, "hello\nworld\0!", &error)) << error;
    EXPECT_TRUE(Files::Exists(path));
    EXPECT_FALSE(Files::DirectoryExists(path));
    EXPECT_TRUE(Files::DirectoryExists(dir.Path().string()));
    // Exists is true for files only, so a directory needs DirectoryExists.
    EXPECT_FALSE(Files::Exists(dir.Path().string()));

    std::string text = "old";
    ASSERT_TRUE(Files::ReadText(path, text, &error)) << error;
    EXPECT_EQ(text, "hello\nworld");

    EXPECT_FALSE(Files::ReadText(dir / "missing.txt", text, &error));
    EXPECT_EQ(error, "cannot open '" + (dir / "missing.txt") + "' for reading: No such file or directory");
    // A failed read leaves the caller's string as it was.
    EXPECT_EQ(text, "hello\nworld");
    EXPECT_FALSE(Files::WriteText(dir / "no/such/dir.txt", "x", &error));
    EXPECT_EQ(error,
              "cannot open '" + (dir / "no/such/dir.txt") + "' for writing: No such file or directory");
}

TEST(Files, ReplaceAtomicallyCreatesAndReplacesLeavingNoTemporaryFile) {
    TestSupport::TempDir dir;
    const std::string path = dir / "Player.json";
    std::string error;
    ASSERT_TRUE(Files::ReplaceAtomically(path, "first", &error)) << error;
    EXPECT_EQ(TestSupport::ReadFile(path), "first");
    // The long text between two short ones would leave a tail behind if the old file were
    // overwritten in place.
    ASSERT_TRUE(Files::ReplaceAtomically(path, "second, longer", &error)) << error;
    ASSERT_TRUE(Files::ReplaceAtomically(path, "third", &error)) << error;
    EXPECT_EQ(TestSupport::ReadFile(path), "third");
    EXPECT_EQ(Listing(dir.Path()), std::vector<std::string>{"Player.json"});
}

TEST(Files, FailedReplaceStepLeavesOldFileAndNoTemporaryFile) {
    struct Case {
        const char* step;
        int err;
        const char* what;
    };
    // The steps are listed in the order they run, each with the phrase its message must use. All
    // of them come before the new content is visible, so the old file has to survive every one.
    for (const Case& c :
         {Case{"create", EACCES, "creating the temporary file"},
          Case{"write", ENOSPC, "writing the temporary file"},
          Case{"sync", EIO, "flushing the temporary file"}, Case{"close", EIO, "closing the temporary file"},
          Case{"rename", EXDEV, "renaming the temporary file over"}}) {
        SCOPED_TRACE(c.step);
        TestSupport::TempDir dir;
        const std::string path = dir / "Player.json";
        TestSupport::WriteFile(path, "old content");
        // Declared after dir, so the hook is removed before the temporary folder is deleted.
        FaultGuard guard([&](std::string_view step) { return step == c.step ? c.err : 0; });
        std::string error;
        EXPECT_FALSE(Files::ReplaceAtomically(path, "new content", &error));
        EXPECT_EQ(TestSupport::ReadFile(path), "old content");
        EXPECT_EQ(Listing(dir.Path()), std::vector<std::string>{"Player.json"});
        // The match stops at the opening quote because the temporary file's name differs from run
        // to run.
        EXPECT_THAT(error, StartsWith("cannot replace '" + path + "': " + c.what + " '"));
        EXPECT_THAT(error, HasSubstr(std::string("failed: ") + std::strerror(c.err)));
    }
}

TEST(Files, FailedDirectoryFlushIsReportedAfterTheNewContentIsInPlace) {
    TestSupport::TempDir dir;
    const std::string path = dir / "Player.json";
    TestSupport::WriteFile(path, "old");
    // This step runs after the rename. A false result here means the new content may not be
    // durable yet, not that the old content is still there.
    FaultGuard guard([](std::string_view step) { return step == "sync-directory" ? EIO : 0; });
    std::string error;
    EXPECT_FALSE(Files::ReplaceAtomically(path, "new", &error));
    EXPECT_EQ(error, "cannot replace '" + path + "': flushing the directory '" + dir.Path().string() +
                         "' failed: Input/output error");
    EXPECT_EQ(TestSupport::ReadFile(path), "new");
}

TEST(Files, ProcessStoppedBeforeRenameLeavesOldFile) {
    TestSupport::TempDir dir;
    const std::string path = dir / "Player.json";
    TestSupport::WriteFile(path, "old content");

    // The hook is set only in the child, whose memory is separate after fork, so the parent has
    // nothing to undo.
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The child dies between writing the temporary file and renaming it, like a crash.
        Files::SetReplaceFaultForTests([](std::string_view step) {
            // _exit skips destructors and exit handlers. The child therefore neither deletes the
            // shared temporary folder nor tidies up its unfinished file.
            if (step == "rename") _exit(7);
            return 0;
        });
        Files::ReplaceAtomically(path, "new content that never lands", nullptr);
        // Reached only if the rename step never came up. The parent then sees 0 instead of 7 and
        // fails the test.
        _exit(0);
    }
    int status = 0;
    // Waits for the child to end before looking at the files it leaves behind.
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(WEXITSTATUS(status), 7);

    EXPECT_EQ(TestSupport::ReadFile(path), "old content");
    // The dead process's temporary file is all that is left of the write...
    auto names = Listing(dir.Path());
    ASSERT_EQ(names.size(), 2u);
    // The dot sorts before "P", so the temporary file is first. Its name carries the process id of
    // the child that wrote it.
    EXPECT_THAT(names[0], StartsWith(".Player.json.tmp-" + std::to_string(child) + "-"));
    EXPECT_EQ(TestSupport::ReadFile(dir / names[0]), "new content that never lands");
    // ...and the next replace of the file clears it away.
    std::string error;
    // The cleanup works across processes: the parent removes a file made under the child's id.
    ASSERT_TRUE(Files::ReplaceAtomically(path, "next", &error)) << error;
    EXPECT_EQ(TestSupport::ReadFile(path), "next");
    EXPECT_EQ(Listing(dir.Path()), std::vector<std::string>{"Player.json"});
}

TEST(Files, ReplaceInMissingDirectoryFails) {
    TestSupport::TempDir dir;
    const std::string path = dir / "gone/Player.json";
    std::string error;
    // The missing directory is reported as such and is not created on the way.
    EXPECT_FALSE(Files::ReplaceAtomically(path, "x", &error));
    EXPECT_EQ(error, "cannot replace '" + path + "': the directory '" + (dir / "gone") + "' does not exist");
    EXPECT_EQ(Listing(dir.Path()), std::vector<std::string>{});
}

// Makes a directory unwritable: by its mode, and for root (whom modes do not stop) by the
// immutable attribute where the file system has one. Undone on destruction.
class ReadOnlyDirectory {
public:
    // Tries the mode first and checks whether it is enough. Only if a file can still be created
    // does it add the immutable attribute, and it then checks again, because the file system may
    // not support it.
    explicit ReadOnlyDirectory(const std::filesystem::path& path) : _path(path) {
        std::filesystem::permissions(
            path, std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec |
                      std::filesystem::perms::group_read | std::filesystem::perms::others_read);
        // Probe has already set _works when it returns true, so nothing is left to do.
        if (Probe()) return;
        int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY);
        int flags = 0;
        if (fd >= 0 && ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0) {
            // Adds one bit to the flags just read, so that the directory's other attributes are
            // kept.
            flags |= FS_IMMUTABLE_FL;
            _immutable = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
        }
        if (fd >= 0) ::close(fd);
        _works = Probe();
    }
    // The attribute has to go before the mode, since an immutable directory refuses a change of
    // permissions. Both must be undone before the temporary folder is deleted, so this object has
    // to be declared after it.
    ~ReadOnlyDirectory() {
        if (_immutable) {
            int fd = ::open(_path.c_str(), O_RDONLY | O_DIRECTORY);
            int flags = 0;
            if (fd >= 0 && ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0) {
                flags &= ~FS_IMMUTABLE_FL;
                ::ioctl(fd, FS_IOC_SETFLAGS, &flags);
            }
            if (fd >= 0) ::close(fd);
        }
        // Adds the owner's rights to the mode and leaves the other bits as they are.
        std::filesystem::permissions(_path, std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add);
    }
    bool Works() const { return _works; }

private:
    // True when creating a file in the directory fails.
    bool Probe() {
        std::string probe = (_path / "probe").string();
        // O_EXCL makes the call create a new file or fail, so success proves that the directory
        // can be written to. The file is removed again at once.
        int fd = ::open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
        if (fd < 0) return _works = true;
        ::close(fd);
        ::unlink(probe.c_str());
        return false;
    }
    std::filesystem::path _path;
    bool _immutable = false;
    bool _works = false;
};

TEST(Files, ReplaceInReadOnlyDirectoryFailsWithOldFileUntouched) {
    TestSupport::TempDir dir;
    const std::string path = dir / "Player.json";
    TestSupport::WriteFile(path, "old content");
    ReadOnlyDirectory readOnly(dir.Path());
    // Without a way to block writing, the replace would succeed and the test would say nothing, so
    // it is skipped.
    if (!readOnly.Works()) GTEST_SKIP() << "cannot make a directory read-only here";
    std::string error;
    EXPECT_FALSE(Files::ReplaceAtomically(path, "new content", &error));
    EXPECT_THAT(error, StartsWith("cannot replace '" + path + "': creating the temporary file '" +
                                  dir.Path().string() + "/.Player.json.tmp-"));
    // The mode bits give "Permission denied" and the immutable attribute gives "Operation not
    // permitted", depending on which one took effect.
    EXPECT_THAT(error, testing::AnyOf(HasSubstr("failed: Permission denied"),
                                      HasSubstr("failed: Operation not permitted")));
    EXPECT_EQ(TestSupport::ReadFile(path), "old content");
    EXPECT_EQ(Listing(dir.Path()), std::vector<std::string>{"Player.json"});
}

TEST(Files, MoveAsideNeverOverwrites) {
    TestSupport::TempDir dir;
    TestSupport::WriteFile(dir / "Player.json", "broken");
    TestSupport::WriteFile(dir / "kept", "earlier");
    std::string error;
    // The refusal must leave both files as they were, the one to be moved and the one already
    // there.
    EXPECT_FALSE(Files::MoveAside(dir / "Player.json", dir / "kept", &error));
    EXPECT_EQ(error, "cannot move '" + (dir / "Player.json") + "' aside to '" + (dir / "kept") +
                         "': the target already exists");
    EXPECT_EQ(TestSupport::ReadFile(dir / "kept"), "earlier");
    EXPECT_EQ(TestSupport::ReadFile(dir / "Player.json"), "broken");

    ASSERT_TRUE(Files::MoveAside(dir / "Player.json", dir / "Player.json.broken", &error)) << error;
    EXPECT_FALSE(Files::Exists(dir / "Player.json"));
    EXPECT_EQ(TestSupport::ReadFile(dir / "Player.json.broken"), "broken");
    // The file has just been moved away, so a second move fails for lack of a source.
    EXPECT_FALSE(Files::MoveAside(dir / "Player.json", dir / "other", &error));
    EXPECT_THAT(error, HasSubstr("No such file or directory"));
}

}  // namespace

namespace {

TEST(Files, MoveAsideStampedPicksAFreeName) {
    TestSupport::TempDir dir;
    const std::string path = dir / "Player.json";
    std::vector<std::string> asides;
    // The stamp counts whole seconds and the three moves can fall within one, so a free name may
    // need a number at the end.
    for (int i = 0; i < 3; ++i) {
        TestSupport::WriteFile(path, "broken " + std::to_string(i));
        std::string error;
        std::string aside = Files::MoveAsideStamped(path, "corrupt", &error);
        ASSERT_FALSE(aside.empty()) << error;
        EXPECT_EQ(TestSupport::ReadFile(aside), "broken " + std::to_string(i));
        asides.push_back(aside);
    }
    EXPECT_FALSE(Files::Exists(path));
    std::sort(asides.begin(), asides.end());
    // unique only compares neighbours, hence the sort before it. It returns the end when no two
    // names are equal.
    EXPECT_EQ(std::unique(asides.begin(), asides.end()), asides.end());
    // Eight digits, T, six digits and Z, then a dash and a number if the plain stamp was taken.
    const std::regex stamped(".*/Player\\.json\\.corrupt-\\d{8}T\\d{6}Z(-\\d+)?");
    for (const auto& a : asides) EXPECT_TRUE(std::regex_match(a, stamped)) << a;

    std::string error;
    // The last round moved the file away, so there is nothing to move. Failure is reported as an
    // empty name.
    EXPECT_EQ(Files::MoveAsideStamped(path, "corrupt", &error), "");
    EXPECT_THAT(error, HasSubstr("No such file or directory"));
}

}  // namespace
