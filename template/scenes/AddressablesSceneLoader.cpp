#include "template/scenes/AddressablesSceneLoader.h"

namespace Tarnwell::Template {

AddressablesSceneLoader::AddressablesSceneLoader(std::string key) : _key(std::move(key)) {
    _loadHandle = Platform::Addressables::LoadSceneAsync(Platform::World::Current(), _key,
                                                         Platform::LoadSceneMode::Single, false, 100);
    Start();
}

AddressablesSceneLoader::AddressablesSceneLoader(std::string key, Platform::SceneLoadHandle loadHandle)
    : _key(std::move(key)), _loadHandle(std::move(loadHandle)) {
    Start();
}

void AddressablesSceneLoader::Start() {
    // A background load that already failed is reported later, like one that fails later: which
    // of the two it is depends on how fast the worker thread was.
    if (auto failure = _loadHandle.StartException()) {
        _isValid = false;
        std::rethrow_exception(failure);
    }
}

bool AddressablesSceneLoader::Loaded() const {
    return _isValid && _loadHandle.IsDone() && !_loadHandle.OperationException();
}

void AddressablesSceneLoader::Activate() {
    if (!Loaded() || _activated) return;
    _loadHandle.Result().ActivateAsync();
    _activated = true;
}

std::string AddressablesSceneLoader::Failure() const {
    auto failure = _loadHandle.OperationException();
    if (!failure) return {};
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return "unknown failure";
    }
}

}  // namespace Tarnwell::Template
