#pragma once
// The static facade of level loading.
//
// The level-loaded event lives here from the start because the level data source subscribes to
// it as soon as the game facade exists, before any scene has been loaded.
#include <memory>

#include "platform/core/Event.h"
#include "template/scenes/SceneData.h"

namespace Tarnwell::Template {

class SceneHandler {
public:
    SceneHandler() = delete;

    // Raised with the scene record of a level scene that has just been loaded and whose
    // activation has just been requested, before the new scene's components come alive.
    // Defined inline so that the template's core can subscribe without linking the loaders.
    static inline Platform::Event<void(std::shared_ptr<SceneData>)> LevelLoadedAndActivated;
};

}  // namespace Tarnwell::Template
