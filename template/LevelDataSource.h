#pragma once
// Turns the scene handler's level-loaded event and the game facade's calls into the four level
// events. Game makes exactly one; its subscription to the scene handler lasts as long as it does.
#include "template/ILevelDataSource.h"

namespace Tarnwell::Template {

class LevelDataSource final : public ILevelDataSource {
public:
    LevelDataSource();
    ~LevelDataSource() override;
    LevelDataSource(const LevelDataSource&) = delete;
    LevelDataSource& operator=(const LevelDataSource&) = delete;

    LoadedEvent& Loaded() override { return _loaded; }
    StartedEvent& Started() override { return _started; }
    ProgressEvent& Progress() override { return _progress; }
    EndedEvent& Ended() override { return _ended; }

    void OnLoad(std::shared_ptr<SceneData> data);
    void Start();
    void UpdateProgress(int32_t progress);
    // The score passes through as given, absent included.
    void End(GameResult gameResult, std::optional<float> score);

private:
    LoadedEvent _loaded;
    StartedEvent _started;
    ProgressEvent _progress;
    EndedEvent _ended;
};

}  // namespace Tarnwell::Template
