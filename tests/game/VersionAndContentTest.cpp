// What a player sees from the binary before any window: the version line and where content is.
#include <gtest/gtest.h>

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

}  // namespace
