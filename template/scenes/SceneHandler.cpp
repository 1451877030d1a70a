/*
 * Funnels every LoadLevel overload into the one taking a level and an activator, which passes the
 * request to a single loader component together with the shared progress reporter. The loader and
 * reporter live in process-wide state and are made on first need. When the loader raises its own
 * event, ForwardLevelLoaded passes it on through the static one, so subscribers need not know
 * which loader is in use.
 */
#include "template/scenes/SceneHandler.h"

#include "platform/core/World.h"
#include "template/DataHelper.h"
#include "template/scenes/AsyncSceneLoader.h"

namespace Tarnwell::Template {
namespace {

struct HandlerState {
    std::unique_ptr<Platform::Progress<int32_t>> progress;
    Platform::Ref<AsyncSceneLoader> loader;
};

HandlerState& State() {
    static HandlerState state;
    return state;
}

}  // namespace

Platform::Progress<int32_t>& SceneHandler::LoadingProgress() {
    if (!State().progress)
        State().progress = std::make_unique<Platform::Progress<int32_t>>(Platform::World::Current());
    return *State().progress;
}

void SceneHandler::LoadLevel(bool withLoadingScreen) {
    LoadLevel(DataHelper::Data().level, withLoadingScreen);
}

void SceneHandler::LoadLevel(int32_t level, bool withLoadingScreen) {
    // An activator that is already activated makes the load wait for no further permission.
    LoadLevel(level, std::make_shared<SceneActivator>(true), withLoadingScreen);
}

void SceneHandler::LoadLevel(std::shared_ptr<SceneActivator> activator, bool withLoadingScreen) {
    LoadLevel(DataHelper::Data().level, std::move(activator), withLoadingScreen);
}

void SceneHandler::LoadLevel(int32_t level, std::shared_ptr<SceneActivator> activator,
                             bool withLoadingScreen) {
    GetLoader().LoadLevel(level, std::move(activator), withLoadingScreen, LoadingProgress());
}

AsyncSceneLoader* SceneHandler::CurrentLoader() {
    return State().loader.TryGet();
}

AsyncSceneLoader& SceneHandler::GetLoader() {
    HandlerState& state = State();
    // A loader whose object is about to be destroyed still resolves here, so it is checked
    // separately; a load started on it would be lost with the object.
    if (AsyncSceneLoader* live = state.loader.TryGet(); live && !live->GetObject().IsDestroyPending())
        return *live;
    Platform::Object& object = Platform::World::Current().CreateObject("Scene Loader");
    auto& loader = object.AddComponent<AsyncSceneLoader>();
    state.loader.Reset(&loader);
    // The event belongs to the loader instance, so each new loader is subscribed once, here;
    // without this the static event would stay silent after a replacement.
    loader.LevelLoadedAndActivated.Subscribe(
        AsyncSceneLoader::LevelLoadedEvent::Handler(&SceneHandler::ForwardLevelLoaded));
    return loader;
}

void SceneHandler::ForwardLevelLoaded(std::shared_ptr<SceneData> sceneData) {
    if (LevelLoadedAndActivated.HasSubscribers()) LevelLoadedAndActivated.Raise(std::move(sceneData));
}

// Subscribers of the two static events are not removed here.
void SceneHandler::ResetForTests() {
    State().progress.reset();
    State().loader.Reset();
}

}  // namespace Tarnwell::Template
