/*
 * Picks the loader class by the load method in the settings and gives the caller sole ownership of
 * it. A null record returns before the settings are read, so that case succeeds even when they
 * cannot be found.
 */
#include "template/scenes/SceneLoaderExtensions.h"

#include <stdexcept>

#include "template/TarnwellSettings.h"
#include "template/scenes/AddressablesSceneLoader.h"
#include "template/scenes/DefaultSceneLoader.h"

namespace Tarnwell::Template {

std::unique_ptr<IAsyncSceneLoader> GetSceneLoader(const SceneDataBase* sceneData) {
    if (!sceneData) return nullptr;
    auto settings = TarnwellSettings::Instance();
    if (!settings) throw std::runtime_error("the settings asset \"TarnwellSettings\" could not be found");
    switch (settings->LevelLoadMethod) {
        case LevelLoadMethod::Default:
            return std::make_unique<DefaultSceneLoader>(sceneData->SceneName);
        case LevelLoadMethod::Addressables:
            return std::make_unique<AddressablesSceneLoader>(sceneData->Guid);
    }
    // Reached when the stored method matches neither case.
    throw std::out_of_range("Specified argument was out of the range of valid values.");
}

}  // namespace Tarnwell::Template
