// What a player sees from the binary before any window: the version line and where content is.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <string>

#include "tests/game/support/RunGame.h"
#include "tests/support/TestSupport.h"

namespace {

using GameTests::GameRun;
using GameTests::RunGame;

TEST(VersionAndContent, VersionNamesTheVersionAndTheRevision) {
    GameRun r = RunGame("--version");
    EXPECT_EQ(r.code, 0);
    std::smatch m;
    ASSERT_TRUE(std::regex_match(r.out, m, std::regex("punchrun ([0-9.]+) \\(revision ([^ )]+)\\)\n")))
        << r.out;
    EXPECT_EQ(m[1].str(), PUNCHRUN_PROJECT_VERSION);
    EXPECT_FALSE(m[2].str().empty());
}

TEST(VersionAndContent, ContentDirIsUsedOrNamedWhenItIsNotThere) {
    TestSupport::TempDir dir;
    // Another content folder: its empty build list is what start-up reports.
    TestSupport::WriteFile(dir / "scenes.json", "{\"scenes\": []}");
    GameRun other = RunGame("--no-render --frames 1 --content-dir '" + dir.Path().string() +
                            "' --data-dir '" + (dir / "data") + "'");
    EXPECT_NE(other.code, 0);
    EXPECT_NE(other.out.find("names no scene"), std::string::npos) << other.out;

    GameRun missing = RunGame("--no-render --frames 1 --content-dir '" + (dir / "nowhere") + "'");
    EXPECT_EQ(missing.code, 2);
    EXPECT_NE(missing.out.find("--content-dir " + (dir / "nowhere") + ": no such directory"),
              std::string::npos)
        << missing.out;
}

// The binary on its own, as installed under a prefix: it takes <prefix>/share/punchrun/content
// from wherever it is started, and without it names every place it looked.
TEST(VersionAndContent, ACopiedBinaryFindsTheInstalledContentOrNamesEveryPlace) {
    namespace fs = std::filesystem;
    TestSupport::TempDir prefix;
    fs::create_directories(prefix.Path() / "bin");
    const std::string binary = prefix / "bin/punchrun";
    fs::copy_file(PUNCHRUN_BINARY, binary);
    const std::string elsewhere = "cd '" + (prefix / "bin") + "' && ";

    GameRun none =
        RunGame("--no-render --frames 1 --data-dir '" + (prefix / "data") + "'", elsewhere, binary);
    EXPECT_EQ(none.code, 1) << none.out;
    for (const std::string& place :
         {prefix / "share/punchrun/content", prefix / "bin/content", prefix / "content"})
        EXPECT_NE(none.out.find(place), std::string::npos) << place << "\n" << none.out;

    fs::create_directories(prefix.Path() / "share" / "punchrun");
    fs::create_directory_symlink(fs::path(TestSupport::SourceRoot()) / "content",
                                 prefix.Path() / "share/punchrun/content");
    GameRun installed =
        RunGame("--no-render --frames 30 --data-dir '" + (prefix / "data") + "'", elsewhere, binary);
    EXPECT_EQ(installed.code, 0) << installed.out;
}

}  // namespace
