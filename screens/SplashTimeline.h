#pragma once
// The splash scene's hand-off: its timeline starts loading the saved level in the background
// (LoadLevel) and later lets the game switch to it (ActivateLevel).
#include <memory>

#include "platform/core/Component.h"
#include "template/scenes/SceneActivator.h"

namespace Tarnwell::Template {

class SplashTimeline : public Platform::Component {
public:
    // Starts the saved level's load, held back until ActivateLevel.
    void LoadLevel();
    // Lets the loaded level replace the splash scene (at once if it is loaded, else when it is).
    void ActivateLevel();

    const std::shared_ptr<SceneActivator>& Activator() const { return _activator; }
    std::string TypeName() const override { return "SplashTimeline"; }

private:
    std::shared_ptr<SceneActivator> _activator;
};

}  // namespace Tarnwell::Template
