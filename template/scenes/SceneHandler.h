#pragma once
// The static facade of level loading: LoadLevel, the load's progress in whole percent, and the
// event raised once a level scene is loaded and its activation requested.
//
// The work is done by the AsyncSceneLoader on the "Scene Loader" object, made on first need; it
// survives every scene load, and a new one is made only if it was destroyed.
#include <cstdint>
#include <memory>
#include <string>

#include "platform/core/Event.h"
#include "platform/core/Progress.h"
#include "template/scenes/SceneActivator.h"
#include "template/scenes/SceneData.h"

namespace Tarnwell::Template {

class AsyncSceneLoader;

class SceneHandler {
public:
    SceneHandler() = delete;

    // Raised with the scene record of a level scene that has just been loaded and whose
    // activation has just been requested, before the new scene's components come alive.
    // Defined inline so that the template's core can subscribe without linking the loaders.
    static inline Platform::Event<void(std::shared_ptr<SceneData>)> LevelLoadedAndActivated;

    // Raised with the level number and the error line when a level load failed at any step
    // (nothing was activated). Whoever runs the game decides what the player sees then: a run
    // must never wait on a load that will not come.
    static inline Platform::Event<void(int32_t, std::string)> LevelLoadFailed;

    // Whole percentages (0 to 100) of the running level load, delivered on the main thread.
    // Made on first use for the current world and kept for the process.
    static Platform::Progress<int32_t>& LoadingProgress();

    // The saved level (read now), activated as soon as it is loaded.
    static void LoadLevel(bool withLoadingScreen);
    static void LoadLevel(int32_t level, bool withLoadingScreen);
    // The saved level, activated once the activator allows it.
    static void LoadLevel(std::shared_ptr<SceneActivator> activator, bool withLoadingScreen);
    // The level number only picks the scene; the level record takes its number from the save.
    // Requests made while a load runs are dropped without a message.
    static void LoadLevel(int32_t level, std::shared_ptr<SceneActivator> activator, bool withLoadingScreen);

    // The loader component in use, or nullptr before the first load (or once it was destroyed).
    static AsyncSceneLoader* CurrentLoader();

    // Forgets the loader and the progress reporter (tests; each test has its own world).
    static void ResetForTests();

private:
    static AsyncSceneLoader& GetLoader();
    static void ForwardLevelLoaded(std::shared_ptr<SceneData> sceneData);
};

}  // namespace Tarnwell::Template
