/*
 * Starts scene loads by catalogue key and reports their progress, failure and result through
 * handles that share the load operation. An unknown key gives a handle with a stored exception and
 * no operation, so the methods test for a null operation first.
 */
#include "platform/scene/Addressables.h"

namespace Platform {

void SceneInstance::ActivateAsync() const {
    if (_op && !_op->Failed()) _op->SetAllowSceneActivation(true);
}

std::exception_ptr SceneLoadHandle::OperationException() const {
    if (_failure) return _failure;
    if (_op && _op->Failed())
        return std::make_exception_ptr(
            ContentLoadError("Loading \"" + _op->SceneName() + "\" failed: " + _op->Error()));
    return nullptr;
}

bool SceneLoadHandle::IsDone() const {
    // A handle without an operation has nothing to wait for, so it counts as done.
    return !_op || _op->IsReady() || _op->Failed();
}

float SceneLoadHandle::PercentComplete() const {
    if (!_op) return 1.0f;
    if (_op->IsReady()) return 1.0f;
    // Progress is scaled so that 0.9 reads as complete: 0.45 gives 0.5, and higher values are
    // capped at 1.
    return std::min(_op->Progress() / 0.9f, 1.0f);
}

SceneInstance SceneLoadHandle::Result() const {
    if (!_op || !_op->IsReady() || _op->Failed()) return SceneInstance();
    return SceneInstance(_op);
}

SceneLoadHandle Addressables::LoadSceneAsync(World& world, std::string_view key, LoadSceneMode,
                                             bool activateOnLoad, int priority) {
    const CatalogEntry* entry = SceneManager::Lists().FindKey(key);
    if (!entry)
        return SceneLoadHandle(
            nullptr, std::make_exception_ptr(ContentLoadError("No content with the key \"" +
                                                              std::string(key) + "\" in the catalogue")));
    auto op = SceneManager::LoadEntryAsync(world, entry->name, entry->file, priority);
    op->SetAllowSceneActivation(activateOnLoad);
    return SceneLoadHandle(op, nullptr);
}

}  // namespace Platform
