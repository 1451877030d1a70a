#pragma once
// A one-shot background load of one scene, held back until Activate.
#include <string>

namespace Tarnwell::Template {

class IAsyncSceneLoader {
public:
    virtual ~IAsyncSceneLoader() = default;

    // The load was started.
    virtual bool IsValid() const = 0;
    // 0 to 1.
    virtual float Progress() const = 0;
    // Loaded and waiting for activation. Never true for a load that failed.
    virtual bool Loaded() const = 0;
    // Activation has been requested.
    virtual bool Activated() const = 0;
    // Requests activation; nothing unless loaded and not yet requested (an early request is not
    // remembered).
    virtual void Activate() = 0;

    // Why a load that had started failed afterwards (its content has errors, a file went
    // missing); empty while it is fine. A failed load never becomes Loaded.
    virtual std::string Failure() const = 0;
    // The scene's name or key, for messages.
    virtual const std::string& Target() const = 0;
};

}  // namespace Tarnwell::Template
