#pragma once
// The scene catalogue: the level scenes in play order and the loading scene, shipped as the
// resource "SceneData" (content/Resources/SceneData.json). The program never changes it.
#include <memory>
#include <vector>

#include "template/DataInstance.h"
#include "template/scenes/SceneData.h"

namespace Tarnwell::Template {

struct SceneDataContainer : DataInstance<SceneDataContainer> {
    static constexpr const char* FileName = "SceneData";

    std::shared_ptr<SceneDataBase> LoadingScreen;  // shown between levels when a load asks for it
    std::vector<std::shared_ptr<SceneData>> Scenes;

    template <class V>
    void Reflect(V& v) {
        v("LoadingScreen", LoadingScreen);
        v("Scenes", Scenes);
    }
};

}  // namespace Tarnwell::Template
