#pragma once
// Loads a scene by its content key in the catalogue (content/catalog.json).
#include <string>

#include "platform/scene/Addressables.h"
#include "template/scenes/IAsyncSceneLoader.h"

namespace Tarnwell::Template {

class AddressablesSceneLoader final : public IAsyncSceneLoader {
public:
    // Starts the load in the current world (single scene, not activated on load, priority 100).
    // A load that fails at once (an unknown key) rethrows the content system's failure.
    explicit AddressablesSceneLoader(std::string key);
    // Takes over a handle obtained elsewhere (tools, tests); same failure rule.
    AddressablesSceneLoader(std::string key, Platform::SceneLoadHandle loadHandle);

    bool IsValid() const override { return _isValid; }
    // The handle's percent complete, read directly.
    float Progress() const override { return _loadHandle.PercentComplete(); }
    // Valid, done, and not failed: a load that fails after it started is never activated.
    bool Loaded() const override;
    bool Activated() const override { return _activated; }
    void Activate() override;
    std::string Failure() const override;
    const std::string& Target() const override { return _key; }

private:
    void Start();

    bool _isValid = true;
    bool _activated = false;
    std::string _key;
    Platform::SceneLoadHandle _loadHandle;
};

}  // namespace Tarnwell::Template
