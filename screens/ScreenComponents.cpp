#include "screens/ScreenComponents.h"

#include "platform/core/BoundMethod.h"
#include "platform/scene/ComponentRegistry.h"
#include "screens/LoadingScreen.h"
#include "screens/SplashTimeline.h"

namespace Tarnwell::Template {

void RegisterScreenComponents() {
    Platform::ComponentRegistry::Register<LoadingScreen>("LoadingScreen");
    Platform::ComponentRegistry::Register<SplashTimeline>("SplashTimeline");
    Platform::MethodRegistry::Register<SplashTimeline, &SplashTimeline::LoadLevel>("LoadLevel");
    Platform::MethodRegistry::Register<SplashTimeline, &SplashTimeline::ActivateLevel>("ActivateLevel");
}

}  // namespace Tarnwell::Template
