#pragma once
// ExtensionMethods.GetSceneLoader: the loader the template settings ask for, already started.
#include <memory>

#include "template/scenes/IAsyncSceneLoader.h"
#include "template/scenes/SceneData.h"

namespace Tarnwell::Template {

// nullptr for no record (no load is started). By SceneName under LevelLoadMethod Default, by
// Guid under Addressables; std::out_of_range for any other method. The loaders' own failures
// (see DefaultSceneLoader, AddressablesSceneLoader) pass through.
std::unique_ptr<IAsyncSceneLoader> GetSceneLoader(const SceneDataBase* sceneData);
inline std::unique_ptr<IAsyncSceneLoader> GetSceneLoader(const std::shared_ptr<SceneDataBase>& sceneData) {
    return GetSceneLoader(sceneData.get());
}
inline std::unique_ptr<IAsyncSceneLoader> GetSceneLoader(const std::shared_ptr<SceneData>& sceneData) {
    return GetSceneLoader(sceneData.get());
}

}  // namespace Tarnwell::Template
