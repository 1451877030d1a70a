/*
 * Gives scene tests a private save folder and content folder, and clears the static state of game,
 * helpers and platform between tests. SetUp points both roots at temporary folders, writes a
 * default set of scenes and begins a run; TearDown undoes this. A test may call WriteContent again
 * to swap the content, and Restart to begin another run on the same save file. Time moves only
 * when a test ticks the world, and the journal then shows which scenes came alive, and in what
 * order.
 */
#pragma once
// A fresh game, world and content folder for each level-loading test. The content is written by
// the test: the settings, the scene catalogue, the build list and catalogue, and tiny scenes
// whose Probe component notes its Created hook in a shared journal.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/core/Startup.h"
#include "platform/core/World.h"
#include "platform/io/DataDirectory.h"
#include "platform/io/Files.h"
#include "platform/io/KeyValueStore.h"
#include "platform/io/Resources.h"
#include "platform/scene/ComponentRegistry.h"
#include "platform/scene/SceneManager.h"
#include "template/Game.h"
#include "template/ReviewPromptHandler.h"
#include "template/scenes/SceneHandler.h"
#include "template/scenes/SceneHelper.h"
#include "tests/support/TestSupport.h"

namespace Tarnwell::Template::Tests {

// The static inside an inline function is one object for all source files that include this
// header. It outlives a test, so SetUp has to clear it.
inline std::vector<std::string>& Journal() {
    static std::vector<std::string> journal;
    return journal;
}

// WriteContent gives each probe its scene's name as label, so opening scene A notes "Created A".
struct Probe : Platform::Component {
    std::string label;
    void Created() override { Journal().push_back("Created " + label); }
    template <class V>
    void Reflect(V& v) {
        // This key must match the one under "fields" in the scene files that WriteContent writes.
        v("label", label);
    }
};

// The defaults describe a loadable scene, so {"g-a", "A"} is enough; {"g-gone", "Gone", 0, false}
// describes one the game knows of but cannot find.
struct SceneEntry {
    std::string guid, name;
    int type = 0;         // SceneType
    bool listed = true;   // in the build list and the catalogue
    bool broken = false;  // its file names a component type nobody registered
};

class LevelLoadFixture : public ::testing::Test {
protected:
    void SetUp() override {
        Platform::ComponentRegistry::Register<Probe>("Probe");
        _oldRoot = Platform::Resources::ContentRoot();
        Platform::DataDirectory::Set(_data.Path().string());
        Platform::Resources::SetContentRoot(_content.Path().string());
        Journal().clear();
        // Level 1 is A and level 2 is B, with a loading scene; method 0 loads scenes by name, 1 by
        // guid.
        WriteContent({{"g-a", "A"}, {"g-b", "B"}}, "g-load", 0);
        Restart();
    }
    void TearDown() override {
        // Comes first so that no load is still running while the state below is reset.
        Platform::SceneManager::WaitForWorker();
        SceneHandler::ResetForTests();
        SceneHelper::ResetForTests();
        Game::ResetForTests();
        ReviewPromptHandler::ResetForTests();
        Platform::Startup::Reset();
        Platform::Prefs::Close();
        Platform::DataDirectory::Reset();
        Platform::Resources::SetContentRoot(_oldRoot);
        Platform::Resources::ClearCache();
        Platform::SceneManager::Reload();
    }

    // The static state of a new run (the save file stays), in a new world.
    void Restart() {
        SceneHandler::ResetForTests();
        SceneHelper::ResetForTests();
        Game::ResetForTests();
        ReviewPromptHandler::ResetForTests();
        Platform::Startup::Reset();
        Platform::Resources::ClearCache();
        Platform::SceneManager::Reload();
        // Destroys the old world before the new one is built; assigning alone would have both
        // alive for a moment.
        world.reset();
        world = std::make_unique<Platform::World>();
        Game::Init();
        SceneHelper::Init();
    }

    // Catalogue, lists and scene files. An empty loadingGuid leaves the loading scene out.
    void WriteContent(const std::vector<SceneEntry>& scenes, const std::string& loadingGuid, int loadMethod) {
        using nlohmann::json;
        json catalogue = {
            {"LoadingScreen",
             loadingGuid.empty() ? json(nullptr) : json{{"Guid", loadingGuid}, {"SceneName", "Loading"}}},
            {"Scenes", json::array()}};
        json build = {{"scenes", json::array()}}, keys = {{"entries", json::array()}};
        // Writes the scene's file in any case, but an unlisted scene goes into neither list, so
        // loading it fails both by name and by key.
        auto add = [&](const SceneEntry& s) {
            std::string file = "scenes/" + s.name + ".json";
            if (s.listed) {
                build["scenes"].push_back({{"name", s.name}, {"file", file}});
                keys["entries"].push_back({{"key", s.guid}, {"name", s.name}, {"file", file}});
            }
            std::string type = s.broken ? "Nobody" : "Probe";
            Write(file, json{{"objects",
                              {{{"name", s.name},
                                {"components", {{{"type", type}, {"fields", {{"label", s.name}}}}}}}}}}
                            .dump());
        };
        for (const auto& s : scenes) {
            catalogue["Scenes"].push_back({{"Guid", s.guid}, {"SceneName", s.name}, {"SceneType", s.type}});
            add(s);
        }
        // The loading scene gets a file and list entries but stays out of "Scenes", so it never
        // takes up a level number.
        if (!loadingGuid.empty()) add({loadingGuid, "Loading"});
        Write("Resources/SceneData.json", catalogue.dump());
        Write("Resources/TarnwellSettings.json",
              json{{"LevelLoadMethod", loadMethod},
                   {"DefaultSettings", {{"reviewPromptLevel", 3}, {"targetFramerate", 60}}}}
                  .dump());
        Write("scenes.json", build.dump());
        Write("catalog.json", keys.dump());
        // Whatever was read from the previous files is dropped, so content rewritten in the middle
        // of a test takes effect.
        Platform::Resources::ClearCache();
        Platform::SceneManager::Reload();
        SceneHelper::ForgetCatalogueForTests();
    }

    void Write(const std::string& relative, const std::string& text) {
        std::string path = _content / relative;
        Platform::Files::CreateDirectories(Platform::Files::DirectoryOf(path));
        TestSupport::WriteFile(path, text);
    }

    // One frame after the worker finished what it had.
    void Frame() {
        // Waiting first makes the frame count repeatable: the tick finds the worker's results
        // ready, however slow the machine is.
        Platform::SceneManager::WaitForWorker();
        world->Tick(1.0f / 60.0f);
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) Frame();
    }

    std::string SavePath() const { return Platform::Files::Join(_data.Path().string(), "Player.json"); }

    // Declared before the world, so the folders are removed only after the world is destroyed.
    TestSupport::TempDir _data, _content;
    std::string _oldRoot;
    std::unique_ptr<Platform::World> world;
};

}  // namespace Tarnwell::Template::Tests
