#pragma once
// A fresh game for each test: its own data directory (save file and prefs.db), the template
// test content, and none of the static state of an earlier test.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/core/Application.h"
#include "platform/core/Startup.h"
#include "platform/io/DataDirectory.h"
#include "platform/io/Files.h"
#include "platform/io/KeyValueStore.h"
#include "platform/io/Resources.h"
#include "template/DataHelper.h"
#include "template/Game.h"
#include "template/ReviewPromptHandler.h"
#include "template/scenes/SceneHandler.h"
#include "tests/support/TestSupport.h"

namespace Tarnwell::Template::Tests {

class GameFixture : public ::testing::Test {
protected:
    void SetUp() override {
        _oldRoot = Platform::Resources::ContentRoot();
        Platform::Resources::SetContentRoot(TestSupport::FixturePath("template/content"));
        Platform::Resources::ClearCache();
        _data = std::make_unique<TestSupport::TempDir>();
        Platform::DataDirectory::Set(_data->Path().string());
        Game::ResetForTests();
        ReviewPromptHandler::ResetForTests();
        Platform::Startup::Reset();
        Platform::Application::SetTargetFrameRate(0);
    }
    void TearDown() override {
        Game::ResetForTests();
        ReviewPromptHandler::ResetForTests();
        Platform::Startup::Reset();
        Platform::Prefs::Close();
        Platform::DataDirectory::Reset();
        Platform::Resources::SetContentRoot(_oldRoot);
        Platform::Resources::ClearCache();
    }

    std::string DataDir() const { return _data->Path().string(); }
    std::string SavePath() const { return Platform::Files::Join(DataDir(), "Player.json"); }
    bool SaveExists() const { return Platform::Files::Exists(SavePath()); }
    std::string SaveText() const { return TestSupport::ReadFile(SavePath()); }
    nlohmann::json SaveJson() const { return nlohmann::json::parse(SaveText()); }
    void WriteSave(const std::string& text) const { TestSupport::WriteFile(SavePath(), text); }

    // What the scene loader does once a level scene is loaded and its activation requested.
    static void LoadLevel(std::shared_ptr<SceneData> scene = nullptr) {
        SceneHandler::LevelLoadedAndActivated.Raise(std::move(scene));
    }

private:
    std::string _oldRoot;
    std::unique_ptr<TestSupport::TempDir> _data;
};

}  // namespace Tarnwell::Template::Tests
