#include "template/Game.h"

#include <limits>
#include <memory>
#include <stdexcept>

#include "platform/core/Application.h"
#include "platform/io/DataDirectory.h"
#include "platform/io/Files.h"
#include "template/DataHelper.h"
#include "template/LevelDataSource.h"

namespace Tarnwell::Template {

struct Game::State {
    Platform::Event<void()> DataReset;
    std::unique_ptr<Template::Player> Player;
    std::unique_ptr<LevelDataSource> DataSource;
    std::unique_ptr<Template::LevelData> LevelData;
    std::string FilePath;
    // The save file is there but must not be replaced in this run (it could not be read, or a
    // copy of it could not be kept before repairing it): saves then only keep the data in memory.
    bool SaveBlocked = false;

    State()
        : DataSource(std::make_unique<LevelDataSource>()),
          LevelData(std::make_unique<Template::LevelData>(*DataSource)),
          FilePath(Platform::Files::Join(Platform::DataDirectory::Get(), "Player.json")) {}
};

std::unique_ptr<Game::State>& Game::StatePointer() {
    static std::unique_ptr<State> state;
    return state;
}

Game::State& Game::GetState() {
    auto& state = StatePointer();
    if (!state) state = std::make_unique<State>();
    return *state;
}

Platform::Event<void()>& Game::DataReset() {
    return GetState().DataReset;
}

Player& Game::Player() {
    State& state = GetState();
    if (!state.Player) throw std::logic_error("Game.Player was read before Game.Init");
    return *state.Player;
}

LevelData& Game::LevelData() {
    return *GetState().LevelData;
}

void Game::Init() {
    State& state = GetState();
    state.SaveBlocked = false;
    state.Player = std::make_unique<Template::Player>(LoadData(state.FilePath));
    ApplySettings(state.Player->settings);
}

Player Game::LoadData(const std::string& path) {
    std::unique_ptr<Template::Player> loaded;
    DataHelper::LoadOutcome outcome = DataHelper::LoadOutcome::Fine;
    const bool read = DataHelper::TryLoad(loaded, path, &outcome);
    GetState().SaveBlocked =
        outcome == DataHelper::LoadOutcome::Unreadable || outcome == DataHelper::LoadOutcome::Unsafe;
    if (!read) return Template::Player();
    // Downstream code walks the won-scene list without null checks. An entry that was null or
    // not a scene object (the reader has warned about the latter) keeps its place, because the
    // catalogue counts entries, as a record that matches no scene.
    for (auto& scene : loaded->gameData.playedTutorialScenes)
        if (!scene) scene = std::make_shared<SceneData>();
    return std::move(*loaded);
}

void Game::Start() {
    GetState().DataSource->Start();
}

void Game::UpdateProgress(int32_t progress) {
    GetState().DataSource->UpdateProgress(progress);
}

void Game::End(GameResult gameResult, std::optional<float> score) {
    GetState().DataSource->End(gameResult, score);
    // The counter stops at the largest level it can hold rather than wrap round to level 1.
    if (gameResult == GameResult::Win) {
        const int32_t level = DataHelper::Data().level;
        DataHelper::SetLevelNo(level < std::numeric_limits<int32_t>::max() ? level + 1 : level);
    }
}

void Game::SaveData() {
    State& state = GetState();
    if (state.SaveBlocked) return;  // said once, when the file was read
    DataHelper::TrySave(Player(), state.FilePath);
}

void Game::KeepProgressInMemory() {
    GetState().SaveBlocked = true;
}

void Game::ResetData() {
    State& state = GetState();
    state.Player = std::make_unique<Template::Player>();
    SaveData();
    state.DataReset.Raise();
}

void Game::ApplySettings(const Settings& settings) {
    Platform::Application::SetTargetFrameRate(settings.targetFramerate);
}

void Game::ResetForTests() {
    StatePointer().reset();
}

}  // namespace Tarnwell::Template
