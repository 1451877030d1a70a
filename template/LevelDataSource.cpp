#include "template/LevelDataSource.h"

#include "template/scenes/SceneHandler.h"

namespace Tarnwell::Template {

namespace {
auto LoadHandler(LevelDataSource& source) {
    return Platform::Delegate<void(std::shared_ptr<SceneData>)>::Bind<&LevelDataSource::OnLoad>(source);
}
}  // namespace

LevelDataSource::LevelDataSource() {
    SceneHandler::LevelLoadedAndActivated.Subscribe(LoadHandler(*this));
}

// The game keeps its source for the whole run; this only matters when tests start over.
LevelDataSource::~LevelDataSource() {
    SceneHandler::LevelLoadedAndActivated.Unsubscribe(LoadHandler(*this));
}

void LevelDataSource::OnLoad(std::shared_ptr<SceneData> data) {
    _loaded.Raise(std::move(data));
}

void LevelDataSource::Start() {
    _started.Raise();
}

void LevelDataSource::UpdateProgress(int32_t progress) {
    _progress.Raise(progress);
}

void LevelDataSource::End(GameResult gameResult, std::optional<float> score) {
    _ended.Raise(gameResult, score);
}

}  // namespace Tarnwell::Template
