/*
 * Gathers the registrations of every component group into one call, handing most to the group's
 * own function and registering three template types directly by name.
 */
#include "game/Registration.h"

#include "gameplay/GameplayRegistry.h"
#include "platform/app/EngineComponents.h"
#include "platform/scene/ComponentRegistry.h"
#include "screens/ScreenComponents.h"
#include "template/extras/HandUIHelper.h"
#include "template/scenes/SceneComponents.h"
#include "template/sdk/CorvidSDKHandler.h"
#include "template/shaders/ColorFilter.h"
#include "tutorial/TutorialRegistry.h"

namespace Punchrun {

void RegisterAllComponents() {
    Platform::RegisterEngineComponents();
    Tarnwell::Template::RegisterTemplateSceneComponents();
    Tarnwell::Template::RegisterScreenComponents();
    // The string is the name the type is registered under, so it is separate from the C++ class
    // name and must stay as scene files spell it.
    Platform::ComponentRegistry::Register<Tarnwell::Template::Extras::HandUIHelper>("HandUIHelper");
    Platform::ComponentRegistry::Register<Tarnwell::Template::Shaders::ColorFilter>("ColorFilter");
    Platform::ComponentRegistry::Register<Tarnwell::Template::SDKHandler::CorvidSDKHandler>("CorvidSDKHandler");
    RegisterGameplay();
    RegisterTutorial();
}

}  // namespace Punchrun
