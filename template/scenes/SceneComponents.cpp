#include "template/scenes/SceneComponents.h"

#include "platform/scene/ComponentRegistry.h"
#include "template/scenes/AsyncSceneLoader.h"

namespace Tarnwell::Template {

void RegisterTemplateSceneComponents() {
    Platform::ComponentRegistry::Register<AsyncSceneLoader>("AsyncSceneLoader");
}

}  // namespace Tarnwell::Template
