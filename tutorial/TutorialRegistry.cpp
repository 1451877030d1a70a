/*
 * Binds the string "TutorialManager" to its class; scene files must use exactly that name.
 */
#include "tutorial/TutorialRegistry.h"

#include "platform/scene/ComponentRegistry.h"
#include "platform/ui/Canvas.h"
#include "tutorial/TutorialManager.h"

namespace Punchrun {

void RegisterTutorial() {
    Platform::ComponentRegistry::Register<TutorialManager>("TutorialManager");
}

}  // namespace Punchrun
