/*
 * Chooses the scene for a level number from the catalogue, leaving out tutorial scenes the player
 * has already won. Init subscribes to the level record; when a tutorial level ends in a win, its
 * scene is added to the player's data and saved, and later choices read that same list. The
 * catalogue is cached in process-wide state next to the record subscribed to.
 */
#include "template/scenes/SceneHelper.h"

#include <stdexcept>

#include "template/DataHelper.h"
#include "template/Game.h"

namespace Tarnwell::Template {
namespace {

struct HelperState {
    std::shared_ptr<SceneDataContainer> container;
    // Only compared with the current record's address, never dereferenced or owned.
    LevelData* subscribedTo = nullptr;
};

HelperState& State() {
    static HelperState state;
    return state;
}

const char* const kOutOfRange = "Specified argument was out of the range of valid values.";

}  // namespace

std::shared_ptr<SceneDataContainer> SceneHelper::DataContainer() {
    // A null result is not kept as an answer: the next call asks Instance again.
    if (!State().container) State().container = SceneDataContainer::Instance();
    return State().container;
}

std::shared_ptr<SceneData> SceneHelper::GetSceneDataAt(int32_t level) {
    auto container = DataContainer();
    if (!container)
        throw std::runtime_error("the scene catalogue (resource \"SceneData\") could not be found");
    const auto& scenes = container->Scenes;
    const auto& played = DataHelper::Data().playedTutorialScenes;
    const auto s = static_cast<int64_t>(scenes.size());
    const auto p = static_cast<int64_t>(played.size());
    // An empty catalogue, or exactly as many won entries as scenes, ends here before any scene is
    // chosen.
    if (s == 0 || p == s) throw std::out_of_range(kOutOfRange);

    std::vector<std::shared_ptr<SceneData>> remaining;
    for (const auto& scene : scenes) {
        bool won = false;
        // Entries match by Guid and SceneType, so copies read back from a save count. A null
        // catalogue entry matches nothing and stays among the remaining scenes.
        for (const auto& entry : played)
            if (scene && scene->Equals(entry.get())) {
                won = true;
                break;
            }
        if (!won) remaining.push_back(scene);
    }
    // Won tutorials shift the numbering. With 5 scenes and 2 of them won, 3 remain: level 3 gives
    // l = 1 and the first remaining scene, level 5 gives the third, and level 6 gives l = 4,
    // wrapping to the first. Level 2 gives 0, which is raised to 1.
    int64_t l = static_cast<int64_t>(level) - p;
    if (l < 1) l = 1;
    int64_t n = s - p;
    // More won entries than scenes (won scenes removed from the catalogue later, or one recorded
    // twice), or one entry matching several scenes: cycle through what is really left.
    if (n <= 0 || n > static_cast<int64_t>(remaining.size())) n = static_cast<int64_t>(remaining.size());
    if (n == 0) throw std::out_of_range(kOutOfRange);
    int64_t r = l % n;
    // Positions count from 1, so a remainder of 0 means the last remaining scene.
    int64_t i = r == 0 ? n : r;
    return remaining[static_cast<size_t>(i - 1)];
}

std::shared_ptr<SceneDataBase> SceneHelper::GetLoadingScreen() {
    auto container = DataContainer();
    return container ? container->LoadingScreen : nullptr;
}

void SceneHelper::Init() {
    LevelData& record = Game::LevelData();
    // A repeated call for the same record must not subscribe twice, or each win would be recorded
    // twice.
    if (State().subscribedTo == &record) return;
    record.StateChanged.Subscribe(LevelData::StateChangedEvent::Handler(&SceneHelper::LevelStateChanged));
    State().subscribedTo = &record;
}

void SceneHelper::LevelStateChanged(LevelState levelState, LevelData& levelData) {
    if (levelState != LevelState::Ended) return;
    const auto& scene = levelData.SceneData();
    // Losses and ordinary scenes leave the saved list alone, so they stay in the rotation.
    if (!scene || levelData.Result() != GameResult::Win || scene->SceneType != SceneType::Tutorial) return;
    DataHelper::Data().playedTutorialScenes.push_back(scene);
    Game::SaveData();
}

// Keeps the subscription mark, so a later Init on the same record still does nothing.
void SceneHelper::ForgetCatalogueForTests() {
    State().container.reset();
}

void SceneHelper::ResetForTests() {
    State().container.reset();
    State().subscribedTo = nullptr;
}

}  // namespace Tarnwell::Template
