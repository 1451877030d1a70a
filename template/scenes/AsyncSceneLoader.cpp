#include "template/scenes/AsyncSceneLoader.h"

#include <stdexcept>

#include "platform/core/Log.h"
#include "platform/core/Object.h"
#include "platform/core/World.h"
#include "template/scenes/SceneHandler.h"
#include "template/scenes/SceneHelper.h"
#include "template/scenes/SceneLoaderExtensions.h"

namespace Tarnwell::Template {
namespace {

std::string Describe(const SceneDataBase* scene) {
    if (!scene) return "no scene";
    return "scene \"" + scene->SceneName + "\" (" + scene->Guid + ")";
}

// A load that went wrong after it started: its loader says why.
void ThrowIfFailed(const IAsyncSceneLoader& loader) {
    std::string failure = loader.Failure();
    if (!failure.empty()) throw std::runtime_error(failure);
}

}  // namespace

void AsyncSceneLoader::Created() {
    GetWorld().MarkSurvive(GetObject());
}

void AsyncSceneLoader::LoadLevel(int32_t level, std::shared_ptr<SceneActivator> activator,
                                 bool withLoadingScreen, Platform::Progress<int32_t>& progress) {
    if (_levelLoadRoutine) return;
    _levelLoadRoutine = true;
    StartRoutine(LevelLoad(level, std::move(activator), withLoadingScreen, &progress));
}

Platform::Routine AsyncSceneLoader::LevelLoad(int32_t level, std::shared_ptr<SceneActivator> activator,
                                              bool withLoadingScreen, Platform::Progress<int32_t>* progress) {
    std::string stage = "no scene";
    std::string failure;
    try {
        if (withLoadingScreen) {
            std::shared_ptr<SceneDataBase> loadingScene = SceneHelper::GetLoadingScreen();
            stage = "loading " + Describe(loadingScene.get());
            if (!loadingScene) throw std::runtime_error("the scene catalogue names no loading scene");
            std::unique_ptr<IAsyncSceneLoader> loadingLoader = GetSceneLoader(loadingScene);
            co_await Platform::Until{
                [&] { return loadingLoader->Loaded() || !loadingLoader->Failure().empty(); }};
            ThrowIfFailed(*loadingLoader);
            loadingLoader->Activate();
            loadingLoader.reset();
            stage = "no scene";
        }
        std::shared_ptr<SceneData> sceneData = SceneHelper::GetSceneDataAt(level);
        stage = Describe(sceneData.get());
        std::unique_ptr<IAsyncSceneLoader> levelLoader = GetSceneLoader(sceneData);
        if (!levelLoader) throw std::runtime_error("the catalogue gave no scene record");
        bool loaded = false;
        do {
            co_await Platform::NextFrame{};
            ThrowIfFailed(*levelLoader);
            // The worker may finish at any moment: sample Loaded first, so the frame that finds
            // the scene ready also reports its full progress.
            loaded = levelLoader->Loaded();
            progress->Report(static_cast<int32_t>(levelLoader->Progress() * 100.0f));
        } while (!loaded);
        co_await Platform::Until{[&] { return !activator || activator->Activated(); }};
        // A loading scene asked for outside a frame (a start straight into a level), or a level
        // that loaded within a frame, can find the loading scene not open yet: the level's
        // activation and its event wait until it has opened, so listeners never see the level
        // before the loading scene that covers it.
        co_await Platform::Until{[&] { return !GetWorld().SceneReplacementPending(); }};
        levelLoader->Activate();
        if (LevelLoadedAndActivated.HasSubscribers()) LevelLoadedAndActivated.Raise(sceneData);
    } catch (const std::exception& e) {
        failure = "Level " + std::to_string(level) + " did not load (" + stage + "): " + e.what();
        Platform::Log::Error(failure, &GetObject());
    }
    _levelLoadRoutine = false;
    if (!failure.empty() && SceneHandler::LevelLoadFailed.HasSubscribers())
        SceneHandler::LevelLoadFailed.Raise(level, failure);
}

}  // namespace Tarnwell::Template
