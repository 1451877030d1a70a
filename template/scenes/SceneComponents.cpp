/*
 * Ties level loading to the engine: one function makes the loader component known by name, the
 * other passes SceneHelper::Init to RegisterStartup.
 */
#include "template/scenes/SceneComponents.h"

#include "platform/scene/ComponentRegistry.h"
#include "template/TemplateStartup.h"
#include "template/scenes/AsyncSceneLoader.h"
#include "template/scenes/SceneHelper.h"

namespace Tarnwell::Template {

void RegisterTemplateSceneComponents() {
    Platform::ComponentRegistry::Register<AsyncSceneLoader>("AsyncSceneLoader");
}

void RegisterTemplateStartupWithScenes() {
    RegisterStartup(&SceneHelper::Init);
}

}  // namespace Tarnwell::Template
