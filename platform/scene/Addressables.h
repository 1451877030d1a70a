#pragma once
// Addressable content: scenes loaded by content key through content/catalog.json.
//
//     SceneLoadHandle h = Addressables::LoadSceneAsync(world, key, LoadSceneMode::Single, false, 100);
//     if (h.OperationException()) …            // unknown key: fails at once
//     … h.IsDone(), h.PercentComplete() …       // done also when the load failed later
//     h.Result().ActivateAsync();               // opens the prepared scene at the end of a frame
#include <exception>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

#include "platform/scene/SceneManager.h"

namespace Platform {

// Why a content load failed: an unknown key, or the content's own errors.
class ContentLoadError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The loaded scene, waiting for activation.
class SceneInstance {
public:
    SceneInstance() = default;
    explicit SceneInstance(std::shared_ptr<SceneLoadOperation> op) : _op(std::move(op)) {}
    bool Valid() const { return static_cast<bool>(_op); }
    std::string Name() const { return _op ? _op->SceneName() : std::string(); }
    // Asks for activation; the scene opens at the end of a frame. Does nothing for a failed load.
    void ActivateAsync() const;

private:
    std::shared_ptr<SceneLoadOperation> _op;
};

class SceneLoadHandle {
public:
    SceneLoadHandle() = default;
    SceneLoadHandle(std::shared_ptr<SceneLoadOperation> op, std::exception_ptr failure)
        : _op(std::move(op)), _failure(std::move(failure)) {}

    // The failure (a ContentLoadError), or nullptr while the load is fine.
    std::exception_ptr OperationException() const;
    // Only what failed at once, in LoadSceneAsync itself (an unknown key): never the background
    // load's own failure, which may or may not have happened yet when this is asked.
    std::exception_ptr StartException() const { return _failure; }
    // Loaded and waiting for activation, or failed.
    bool IsDone() const;
    // 0 to 1; 1 once done.
    float PercentComplete() const;
    // The loaded scene; an empty instance until the load is done without failure.
    SceneInstance Result() const;
    const std::shared_ptr<SceneLoadOperation>& Operation() const { return _op; }

private:
    std::shared_ptr<SceneLoadOperation> _op;
    std::exception_ptr _failure;
};

class Addressables {
public:
    // Scene loads by key. Higher priority loads are prepared first when several wait.
    static SceneLoadHandle LoadSceneAsync(World& world, std::string_view key,
                                          LoadSceneMode mode = LoadSceneMode::Single,
                                          bool activateOnLoad = true, int priority = 100);
};

}  // namespace Platform
