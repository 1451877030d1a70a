// --watch: a scene file edited under the running game. In this process, the level follows a
// sound edit, keeps running through a broken one with every error listed on screen, and follows
// again once the file is fixed; and the binary, headless, shows an edit in its next screenshot.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "game/Game.h"
#include "game/LiveReload.h"
#include "gameplay/LevelManager.h"
#include "platform/app/ErrorOverlay.h"
#include "platform/core/Screen.h"
#include "platform/core/World.h"
#include "platform/input/InputSystem.h"
#include "platform/io/DataDirectory.h"
#include "platform/io/Resources.h"
#include "platform/scene/SceneManager.h"
#include "template/Game.h"
#include "tests/support/TestSupport.h"

// The PNG reader's code is compiled once, in the engine (the window icon's loader).
#include <stb_image.h>

namespace Punchrun {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

constexpr double FixedDt = 0.0166667;
// The first regular level of the catalogue, as --level 2 opens it.
constexpr const char* LevelFile = "scenes/Level01.json";

struct Picture {
    int width = 0, height = 0;
    std::vector<unsigned char> pixels;  // RGBA, top row first
};

bool LoadPng(const std::string& path, Picture& out) {
    int channels = 0;
    unsigned char* data = stbi_load(path.c_str(), &out.width, &out.height, &channels, 4);
    if (!data) return false;
    out.pixels.assign(data, data + static_cast<size_t>(out.width) * out.height * 4);
    stbi_image_free(data);
    return true;
}

json ReadJson(const fs::path& file) { return json::parse(TestSupport::ReadFile(file.string())); }

// Written as an editor saves: to a new file moved over the old one.
void Save(const fs::path& file, const std::string& text) {
    const fs::path temp = file.string() + ".saving";
    TestSupport::WriteFile(temp.string(), text);
    fs::rename(temp, file);
}

json WithBox(json scene, const json& z) {
    scene["objects"].push_back(
        {{"prefab", "prefabs/GlassBox.json"}, {"name", "NewBox"}, {"transform", {{"position", {0.5, 0, z}}}}});
    return scene;
}

class LiveReloadInProcess : public ::testing::Test {
protected:
    void SetUp() override {
        fs::copy(fs::path(TestSupport::SourceRoot()) / "content", content, fs::copy_options::recursive);
        Platform::Resources::SetContentRoot(content.string());
        Platform::Resources::ClearCache();
        Platform::SceneManager::Reload();
        Platform::DataDirectory::Set(data.Path().string());
        Platform::Screen::SetSize(540, 960);
        Tarnwell::Template::Game::ResetForTests();
        Platform::SceneManager::SetLoadsFinishInTheirFrame(true);
    }
    void TearDown() override {
        Platform::SceneManager::SetLoadsFinishInTheirFrame(false);
        Tarnwell::Template::Game::ResetForTests();
        Platform::DataDirectory::Reset();
        Platform::Resources::SetContentRoot(TestSupport::SourceRoot() + "/content");
        Platform::Resources::ClearCache();
        Platform::SceneManager::Reload();
    }

    TestSupport::TempDir dir, data;
    fs::path content = dir.Path() / "content";
};

TEST_F(LiveReloadInProcess, FollowsASoundEditKeepsTheLevelThroughABrokenOneAndFollowsTheFix) {
    const fs::path file = content / LevelFile;
    const json original = ReadJson(file);
    Platform::World world;
    world.SetFixedDeltaTime(static_cast<float>(FixedDt));
    Platform::InputSystem& input = world.AddSystem<Platform::InputSystem>(Platform::Slots::Input);
    input.SetWindowSize(540, 960);
    Platform::AppOptions options;
    options.noRender = true;
    options.fixedDt = FixedDt;
    options.level = 2;
    options.watch = true;
    Platform::AppContext app{world, input, options, nullptr};
    ASSERT_TRUE(StartGame(app));
    const LiveReload* reload = RunningLiveReload();
    ASSERT_NE(reload, nullptr);

    auto frames = [&](int n) {
        for (int i = 0; i < n; ++i) {
            world.Tick(static_cast<float>(FixedDt));
            ASSERT_FALSE(GameDone(app).has_value());
        }
    };
    auto levelObject = [&] { return LevelManager::Instance.TryGet(); };
    for (int i = 0; i < 600 && !(levelObject() && world.ActiveScene().name == "Level01"); ++i) frames(1);
    ASSERT_NE(levelObject(), nullptr) << "the level never opened";
    frames(5);
    const LevelManager* first = levelObject();
    EXPECT_EQ(world.FindObject("NewBox"), nullptr);

    // A sound edit: the level starts again from the new file, with what the edit placed.
    Save(file, WithBox(original, 7).dump(1));
    frames(3);
    EXPECT_EQ(reload->Rebuilds(), 1);
    EXPECT_NE(levelObject(), first) << "the level was not rebuilt";
    ASSERT_NE(world.FindObject("NewBox"), nullptr);
    EXPECT_NEAR(world.FindObject("NewBox")->GetTransform().Position().z, 7.0f, 1e-4f);
    EXPECT_FALSE(Platform::ErrorOverlay::Shown(world));
    const LevelManager* second = levelObject();

    // Broken edits: the level runs on as it was and the overlay lists every error, those the file
    // has and those the level checks find.
    struct Broken {
        const char* what;
        json scene;
        std::vector<std::string> errors;
    };
    json farRow = WithBox(original, 7);
    // At the very end of the track, far past any final punch's reach.
    const json end = original["objects"][0]["overrides"]["SplinePath"]["points"].back()["position"];
    farRow["objects"].push_back(
        {{"prefab", "prefabs/Enemy.json"}, {"name", "FinalEnemy9"}, {"transform", {{"position", end}}}});
    const std::vector<Broken> broken = {
        {"a wrong value", WithBox(original, "seven"),
         {"scenes/Level01.json: NewBox.transform.position[2]: expected a number, found a string"}},
        {"an unknown prefab",
         [&] {
             json s = WithBox(original, 7);
             s["objects"].back()["prefab"] = "prefabs/NoSuchBox.json";
             return s;
         }(),
         {"scenes/Level01.json: NewBox.prefab: missing prefab \"prefabs/NoSuchBox.json\""}},
    };
    for (const auto& b : broken) {
        SCOPED_TRACE(b.what);
        Save(file, b.scene.dump(1));
        frames(3);
        EXPECT_EQ(reload->Rebuilds(), 1);
        EXPECT_EQ(levelObject(), second) << "a broken edit replaced the level";
        EXPECT_EQ(reload->Errors(), b.errors);
        EXPECT_TRUE(Platform::ErrorOverlay::Shown(world));
        for (const auto& e : b.errors)
            EXPECT_NE(Platform::ErrorOverlay::Says(world).find(e), std::string::npos) << Platform::ErrorOverlay::Says(world);
    }
    // The level checks run on a reload too: a final enemy no punch can reach.
    Save(file, farRow.dump(1));
    frames(3);
    EXPECT_EQ(levelObject(), second);
    ASSERT_EQ(reload->Errors().size(), 1u);
    EXPECT_EQ(reload->Errors()[0].rfind("scenes/Level01.json: FinalEnemy9.transform.position: a final enemy ", 0), 0u)
        << reload->Errors()[0];

    // Fixed: the overlay goes and the level follows the file again.
    Save(file, WithBox(original, 9).dump(1));
    frames(3);
    EXPECT_EQ(reload->Rebuilds(), 2);
    EXPECT_TRUE(reload->Errors().empty());
    EXPECT_FALSE(Platform::ErrorOverlay::Shown(world));
    EXPECT_NE(levelObject(), second);
    ASSERT_NE(world.FindObject("NewBox"), nullptr);
    EXPECT_NEAR(world.FindObject("NewBox")->GetTransform().Position().z, 9.0f, 1e-4f);

    // A file the level does not use changes nothing.
    const LevelManager* third = levelObject();
    Save(content / "scenes/Level05.json", TestSupport::ReadFile((content / "scenes/Level05.json").string()));
    frames(3);
    EXPECT_EQ(levelObject(), third);
    EXPECT_EQ(reload->Rebuilds(), 2);
    StopGame();
}

// The binary: headless, waiting on the tap-to-start screen, a glass box placed just ahead of the
// character by an edit shows in the screenshot the run ends with.
TEST(LiveReloadBinary, AnEditUnderTheRunningGameShowsInItsNextScreenshot) {
    TestSupport::TempDir dir;
    fs::copy(fs::path(TestSupport::SourceRoot()) / "content", dir.Path() / "content", fs::copy_options::recursive);
    const std::string common = std::string("cd '") + dir.Path().string() + "' && SDL_VIDEODRIVER=offscreen '" +
                               PUNCHRUN_BINARY + "' --content-dir content --headless --fixed-dt 0.0166667 --level 2 --frames 400 " +
                               "--data-dir '" + (dir / "data") + "' ";
    ASSERT_EQ(std::system((common + "--screenshot before.png > /dev/null 2>&1").c_str()), 0);

    const std::string log = dir / "watch.log";
    const std::string command = common + "--watch --screenshot after.png --log-file '" + log + "' > /dev/null 2>&1";
    FILE* game = popen(command.c_str(), "r");
    ASSERT_NE(game, nullptr);
    // Edit once the game follows the level.
    bool watching = false;
    for (int i = 0; i < 6000 && !watching; ++i) {
        std::ifstream in(log);
        std::string text((std::istreambuf_iterator<char>(in)), {});
        watching = text.find("watch: following Level01") != std::string::npos;
        if (!watching) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_TRUE(watching);
    const fs::path file = dir.Path() / "content" / LevelFile;
    Save(file, WithBox(ReadJson(file), 7).dump(1));
    const int status = pclose(game);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    const std::string text = TestSupport::ReadFile(log);
    ASSERT_NE(text.find("watch: Level01 rebuilt from its files"), std::string::npos) << text;

    Picture before, after;
    ASSERT_TRUE(LoadPng(dir / "before.png", before));
    ASSERT_TRUE(LoadPng(dir / "after.png", after));
    ASSERT_EQ(before.width, after.width);
    ASSERT_EQ(before.height, after.height);
    // The box stands between the character and the first enemy, in the middle of the picture;
    // the rest of it (sky, counters, the start control) is as it was.
    auto changed = [&](int y0, int y1) {
        long n = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = 0; x < before.width; ++x) {
                const size_t at = (static_cast<size_t>(y) * static_cast<size_t>(before.width) + static_cast<size_t>(x)) * 4;
                int d = 0;
                for (int c = 0; c < 3; ++c) d += std::abs(before.pixels[at + c] - after.pixels[at + c]);
                n += d > 60;
            }
        return static_cast<double>(n) / ((y1 - y0) * before.width);
    };
    EXPECT_GT(changed(before.height * 38 / 100, before.height * 55 / 100), 0.05);
    EXPECT_LT(changed(before.height * 72 / 100, before.height), 0.01);
}

}  // namespace
}  // namespace Punchrun
