/*
 * Hands the start-up functions to the engine's Startup registry, each with a name and the moment
 * it belongs to; only Game.Init also passes an explicit order.
 */
#include "template/TemplateStartup.h"

#include "platform/core/Startup.h"
#include "template/Game.h"
#include "template/ReviewPromptHandler.h"

namespace Tarnwell::Template {

using Platform::Startup;
using Platform::StartupMoment;

void RegisterStartup(std::function<void()> sceneHelperInit) {
    Startup::Register(StartupMoment::BeforeAnyScene, "Game.Init", &Game::Init, GameInitOrder);
    Startup::Register(StartupMoment::AfterCodeLoaded, "ReviewPromptHandler.Init", &ReviewPromptHandler::Init);
    // An empty function registers nothing, so the default argument leaves just the two
    // registrations above.
    if (sceneHelperInit)
        Startup::Register(StartupMoment::AfterFirstScene, "SceneHelper.Init", std::move(sceneHelperInit));
}

}  // namespace Tarnwell::Template
