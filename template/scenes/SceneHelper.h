#pragma once
// Which scene is played at which level number, and the bookkeeping of won tutorial scenes.
//
// A tutorial scene is played until it is won once; from then on the mapping leaves it out of the
// catalogue and takes its count off the level number, so the first pass keeps its numbering and
// later passes cycle through the remaining scenes without end.
#include <cstdint>
#include <memory>

#include "template/LevelData.h"
#include "template/LevelState.h"
#include "template/scenes/SceneData.h"
#include "template/scenes/SceneDataContainer.h"

namespace Tarnwell::Template {

class SceneHelper {
public:
    SceneHelper() = delete;

    // The catalogue, fetched on first use and kept. A catalogue that cannot be found is looked
    // for again on the next use (and gives nullptr until then).
    static std::shared_ptr<SceneDataContainer> DataContainer();

    // The catalogue's own record for a level number. std::out_of_range when the catalogue is
    // empty or every scene in it has been won; std::runtime_error when there is no catalogue.
    static std::shared_ptr<SceneData> GetSceneDataAt(int32_t level);
    // The loading scene as authored (nullptr when the catalogue names none).
    static std::shared_ptr<SceneDataBase> GetLoadingScreen();

    // The start-up operation for after the first scene: subscribes the tutorial bookkeeping to
    // the level record. Give it to RegisterStartup.
    static void Init();

    // Forgets the catalogue and the subscription (tests, together with Game::ResetForTests).
    static void ResetForTests();
    // Forgets only the catalogue, so the next use reads it again (tests that change it).
    static void ForgetCatalogueForTests();

private:
    static void LevelStateChanged(LevelState levelState, LevelData& levelData);
};

}  // namespace Tarnwell::Template
