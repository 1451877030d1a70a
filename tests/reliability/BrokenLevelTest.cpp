// A level whose scene reads but whose prefab, material, mesh or clip is broken must stop the game
// at start-up with a message naming the broken file (exit 1), never open the splash and wait on a
// load that fails; and a level load that fails during a run says so to whoever runs the game.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/reliability/SaveFaults.h"
#include "tests/support/TestSupport.h"
#include "tests/template/scenes/LevelLoadFixture.h"

namespace Reliability {
namespace {

namespace fs = std::filesystem;

TEST(BrokenLevel, AnyBrokenFileALevelUsesStopsStartUpNamingIt) {
    const struct {
        const char* file;  // under content/
        const char* text;
    } cases[] = {
        {"prefabs/Coin.json", R"({"name":"Coin","components":[})"},  // used by the first level
        {"materials/Rock.json", R"({ "shader": )"},                  // through a prefab, later levels
        {"meshes/sphere.json", "[1, 2"},
        {"clips/enemy_idle.json", R"({"name": "idle", "length": "long"})"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        TestSupport::TempDir dir;
        fs::copy(fs::path(TestSupport::SourceRoot()) / "content", dir.Path() / "content",
                 fs::copy_options::recursive);
        TestSupport::WriteFile(dir / ("content/" + std::string(c.file)), c.text);
        // Without the check the game opens the splash and plays on to the frame limit.
        GameRun r = RunGame(dir.Path().string(), "--no-render --frames 600 --data-dir '" + (dir / "data") + "'");
        EXPECT_TRUE(r.exited) << r.out;
        EXPECT_EQ(r.code, 1) << r.out;
        EXPECT_NE(r.out.find(c.file), std::string::npos) << r.out;
        ExpectNoCrashReport(r);
    }
}

using Tarnwell::Template::SceneHandler;
using Tarnwell::Template::Tests::Journal;

class LevelLoadFailure : public Tarnwell::Template::Tests::LevelLoadFixture {};

TEST_F(LevelLoadFailure, AFailedLoadIsAnnouncedWithTheLevelAndTheErrorLine) {
    WriteContent({{"g-bad", "Bad", 0, true, true}}, "", 0);
    std::vector<std::pair<int32_t, std::string>> heard;
    auto token = SceneHandler::LevelLoadFailed.Subscribe(
        [&](int32_t level, std::string why) { heard.emplace_back(level, std::move(why)); });
    Platform::LogCapture log;
    SceneHandler::LoadLevel(false);
    Frames(3);
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(heard[0].first, 1);
    ASSERT_EQ(log.Errors().size(), 1u);
    EXPECT_EQ(heard[0].second, log.Errors()[0]);

    // A load that works announces nothing.
    WriteContent({{"g-a", "A"}}, "", 0);
    Journal().clear();
    SceneHandler::LoadLevel(false);
    Frames(5);
    EXPECT_EQ(Journal(), std::vector<std::string>{"Created A"});
    EXPECT_EQ(heard.size(), 1u);
}

}  // namespace
}  // namespace Reliability
