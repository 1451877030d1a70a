/*
 * Wraps one scene load operation and holds its activation back until Activate is called. Both
 * constructors end in Start, which rejects a missing operation and sets the hold; afterwards
 * progress, readiness and failure are read from the operation on each call, and only the valid and
 * activated marks are kept here.
 */
#include "template/scenes/DefaultSceneLoader.h"

#include <algorithm>

namespace Tarnwell::Template {

DefaultSceneLoader::DefaultSceneLoader(std::string sceneName) : _sceneName(std::move(sceneName)) {
    _loadOperation = Platform::SceneManager::LoadSceneAsync(Platform::World::Current(), _sceneName);
    Start();
}

DefaultSceneLoader::DefaultSceneLoader(std::string sceneName,
                                       std::shared_ptr<Platform::SceneLoadOperation> loadOperation)
    : _sceneName(std::move(sceneName)), _loadOperation(std::move(loadOperation)) {
    Start();
}

void DefaultSceneLoader::Start() {
    // A null operation means no load was started; throwing here makes the constructor fail, so no
    // loader is left behind.
    if (!_loadOperation) {
        _isValid = false;
        throw NullReferenceError("Can't load scene: " + _sceneName);
    }
    _loadOperation->SetAllowSceneActivation(false);
}

float DefaultSceneLoader::Progress() const {
    if (!_loadOperation) return 0.0f;
    // A raw 0.45 reports 0.5, and a raw 0.9 or more reports 1, which is the value Loaded and
    // Activate wait for.
    return std::clamp(_loadOperation->Progress() / 0.9f, 0.0f, 1.0f);
}

bool DefaultSceneLoader::Loaded() const {
    // The order matters: without an operation Progress gives 0, so the check stops before the
    // pointer is used.
    return _isValid && Progress() >= 1.0f && !_loadOperation->Failed();
}

void DefaultSceneLoader::Activate() {
    if (!_isValid || Progress() < 1.0f || _activated || _loadOperation->Failed()) return;
    _loadOperation->SetAllowSceneActivation(true);
    _activated = true;
}

std::string DefaultSceneLoader::Failure() const {
    return _loadOperation && _loadOperation->Failed() ? _loadOperation->Error() : std::string();
}

}  // namespace Tarnwell::Template
