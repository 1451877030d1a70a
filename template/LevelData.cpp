/*
 * Keeps the level record by turning the source's four events into field updates. Loading, starting
 * and ending finish in SetState, which stores the state and tells the listeners; progress changes
 * its field without raising anything. Each handler updates its fields before calling SetState, so
 * listeners see the record complete.
 */
#include "template/LevelData.h"

#include <algorithm>
#include <string>

#include <glm/vec4.hpp>

#include "platform/core/Log.h"
#include "template/DataHelper.h"
#include "template/ExtensionMethods.h"

namespace Tarnwell::Template {

namespace {
constexpr glm::vec4 Red{1.0f, 0.0f, 0.0f, 1.0f};

// Started becomes <color=#FF0000FF>Started</color>, for a log that renders rich text.
std::string StateInRed(LevelState state) {
    return ExtensionMethods::WithColor(ToString(state), Red);
}

using Loaded = Platform::Delegate<void(std::shared_ptr<SceneData>)>;
using Started = Platform::Delegate<void()>;
using Progressed = Platform::Delegate<void(int32_t)>;
using Ended = Platform::Delegate<void(GameResult, std::optional<float>)>;
}  // namespace

LevelData::LevelData(ILevelDataSource& source) : _source(source) {
    _source.Loaded().Subscribe(Loaded::Bind<&LevelData::OnLoaded>(*this));
    _source.Started().Subscribe(Started::Bind<&LevelData::OnStart>(*this));
    _source.Progress().Subscribe(Progressed::Bind<&LevelData::UpdateProgress>(*this));
    _source.Ended().Subscribe(Ended::Bind<&LevelData::LevelCompleted>(*this));
}

// The source is held by reference and is used here once more, so it must outlive the record.
// Game::State ensures this by declaring the source first, which destroys it last.
LevelData::~LevelData() {
    _source.Loaded().Unsubscribe(Loaded::Bind<&LevelData::OnLoaded>(*this));
    _source.Started().Unsubscribe(Started::Bind<&LevelData::OnStart>(*this));
    _source.Progress().Unsubscribe(Progressed::Bind<&LevelData::UpdateProgress>(*this));
    _source.Ended().Unsubscribe(Ended::Bind<&LevelData::LevelCompleted>(*this));
}

void LevelData::OnLoaded(std::shared_ptr<Template::SceneData> data) {
    // The level that was running never ended.
    if (State() == LevelState::Started)
        Platform::Log::Warning("Level loaded. Previous state: " + StateInRed(State()));
    // Kept as a copy: when a win advances the saved level in Game::End, LevelNo still names the
    // level just played until the next load.
    const int32_t level = DataHelper::Data().level;
    _sceneData = std::move(data);
    _levelNo = level;
    _result = GameResult::None;
    _progress = 0;
    _stopwatch.Reset();
    SetState(LevelState::Loaded);
}

void LevelData::OnStart() {
    if (State() == LevelState::Started)
        Platform::Log::Warning("Level started. Previous state: " + StateInRed(State()));
    // Not reset: a second start goes on counting the same level's play time.
    _stopwatch.Start();
    SetState(LevelState::Started);
}

void LevelData::UpdateProgress(int32_t progress) {
    if (State() != LevelState::Started)
        Platform::Log::Warning("You should start the game before updating the progress.");
    if (progress < 0 || progress > 100) {
        Platform::Log::Warning("Value must between [0-100]");
        // 130 is stored as 100 and -5 as 0.
        progress = std::clamp(progress, 0, 100);
    }
    _progress = progress;
}

void LevelData::LevelCompleted(GameResult gameResult, std::optional<float> score) {
    if (State() != LevelState::Started)
        Platform::Log::Warning("Level completed. Previous state: " + StateInRed(State()));
    // Stopped before the state change, so listeners to Ended read the final play time.
    _stopwatch.Stop();
    _score = score;
    _result = gameResult;
    SetState(LevelState::Ended);
}

void LevelData::SetState(LevelState state) {
    // There is no test for an unchanged state: a second start raises StateChanged with Started
    // again.
    _state = state;
    StateChanged.Raise(state, *this);
}

}  // namespace Tarnwell::Template
