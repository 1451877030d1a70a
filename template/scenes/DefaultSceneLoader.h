#pragma once
// Loads a scene by its name in the build list (content/scenes.json).
#include <memory>
#include <stdexcept>
#include <string>

#include "platform/scene/SceneManager.h"
#include "template/scenes/IAsyncSceneLoader.h"

namespace Tarnwell::Template {

// A scene that the scene manager does not have: "Can't load scene: " and the name.
class NullReferenceError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class DefaultSceneLoader final : public IAsyncSceneLoader {
public:
    // Starts the load in the current world with its activation held back; throws
    // NullReferenceError when the build list has no scene of that name.
    explicit DefaultSceneLoader(std::string sceneName);
    // Takes over a load operation that was started elsewhere (tools, tests).
    DefaultSceneLoader(std::string sceneName, std::shared_ptr<Platform::SceneLoadOperation> loadOperation);

    bool IsValid() const override { return _isValid; }
    // The operation's progress ÷ 0.9, clamped to 0 to 1.
    float Progress() const override;
    bool Loaded() const override;
    bool Activated() const override { return _activated; }
    void Activate() override;
    std::string Failure() const override;
    const std::string& Target() const override { return _sceneName; }

private:
    void Start();

    bool _isValid = true;
    bool _activated = false;
    std::string _sceneName;
    std::shared_ptr<Platform::SceneLoadOperation> _loadOperation;
};

}  // namespace Tarnwell::Template
