/*
 * Ties text names to C++ types and member functions, so that scenes, timelines and buttons can
 * refer to them by string.
 */
#include "screens/ScreenComponents.h"

#include "platform/core/BoundMethod.h"
#include "platform/scene/ComponentRegistry.h"
#include "screens/LoadingScreen.h"
#include "screens/SoundToggle.h"
#include "screens/SplashTimeline.h"
#include "screens/VibrationToggle.h"

namespace Tarnwell::Template {

void RegisterScreenComponents() {
    // Each component name here equals what the type's own TypeName() returns; renaming only one of
    // them would make the two disagree.
    Platform::ComponentRegistry::Register<LoadingScreen>("LoadingScreen");
    Platform::ComponentRegistry::Register<SplashTimeline>("SplashTimeline");
    Platform::MethodRegistry::Register<SplashTimeline, &SplashTimeline::LoadLevel>("LoadLevel");
    Platform::MethodRegistry::Register<SplashTimeline, &SplashTimeline::ActivateLevel>("ActivateLevel");
    Platform::ComponentRegistry::Register<SoundToggle>("SoundToggle");
    Platform::ComponentRegistry::Register<VibrationToggle>("VibrationToggle");
    // Both switches answer to the same button operation; the target names which one.
    Platform::MethodRegistry::Register<SoundToggle, &SoundToggle::Toggle>("Toggle");
    // Toggle is inherited, so its member pointer has OnOffSwitch's type; the first template
    // argument is what ties the entry to VibrationToggle.
    Platform::MethodRegistry::Register<VibrationToggle, &VibrationToggle::Toggle>("Toggle");
}

}  // namespace Tarnwell::Template
