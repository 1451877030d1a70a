/*
 * Starts a level load and later releases it through an activator shared with SceneHandler.
 */
#include "screens/SplashTimeline.h"

#include "platform/core/Log.h"
#include "template/scenes/SceneHandler.h"

namespace Tarnwell::Template {

void SplashTimeline::LoadLevel() {
    // A repeated call replaces the activator, so ActivateLevel then reaches only the newest load.
    _activator = std::make_shared<SceneActivator>();
    SceneHandler::LoadLevel(_activator, false);
}

void SplashTimeline::ActivateLevel() {
    if (!_activator) {
        Platform::Log::Warning(
            "SplashTimeline.ActivateLevel before LoadLevel: there is no level load to activate",
            &GetObject());
        return;
    }
    _activator->Activate();
}

}  // namespace Tarnwell::Template
