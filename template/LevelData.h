#pragma once
// The record of the level being played: which level, which scene, how far, how it ended.
//
// The record never refuses a transition: a call at an unexpected moment is carried out and only
// warned about. The new state is stored before StateChanged is raised, so a listener that fails
// leaves the record already moved on.
#include <memory>
#include <optional>

#include "platform/core/Event.h"
#include "platform/core/Stopwatch.h"
#include "template/GameResult.h"
#include "template/ILevelDataSource.h"
#include "template/LevelState.h"
#include "template/scenes/SceneData.h"

namespace Tarnwell::Template {

class LevelData {
public:
    using StateChangedEvent = Platform::Event<void(LevelState, LevelData&)>;

    // Raised after every change of state with (new state, this record). Listeners subscribe and
    // unsubscribe; only the record raises it.
    StateChangedEvent StateChanged;

    // Subscribes to the source's four events for as long as the record lives. Game makes the one
    // record of the run.
    explicit LevelData(ILevelDataSource& source);
    ~LevelData();
    LevelData(const LevelData&) = delete;
    LevelData& operator=(const LevelData&) = delete;

    int32_t LevelNo() const { return _levelNo; }
    // The catalogue's record of the scene being played; none before the first load.
    const std::shared_ptr<Template::SceneData>& SceneData() const { return _sceneData; }
    int32_t Progress() const { return _progress; }
    // Set when a level ends; kept through the next load until the next end.
    std::optional<float> Score() const { return _score; }
    GameResult Result() const { return _result; }
    // Seconds played in the current level.
    float Playtime() const { return static_cast<float>(_stopwatch.ElapsedSeconds()); }

    void OnLoaded(std::shared_ptr<Template::SceneData> data);
    void OnStart();
    void UpdateProgress(int32_t progress);
    void LevelCompleted(GameResult gameResult, std::optional<float> score);

private:
    LevelState State() const { return _state; }
    void SetState(LevelState state);

    ILevelDataSource& _source;
    int32_t _levelNo = 0;
    std::shared_ptr<Template::SceneData> _sceneData;
    int32_t _progress = 0;
    std::optional<float> _score;
    GameResult _result = GameResult::None;
    LevelState _state = LevelState::None;
    Platform::Stopwatch _stopwatch;
};

}  // namespace Tarnwell::Template
