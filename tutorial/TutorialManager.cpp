#include "tutorial/TutorialManager.h"

#include "gameplay/LevelManager.h"
#include "gameplay/PlayerManager.h"
#include "platform/core/World.h"

namespace Punchrun {

void TutorialManager::Created() {
    Instance = this;
    PlayerManager::Instance->tutorial = true;
}

void TutorialManager::FirstFrame() {}

void TutorialManager::FrameStep() {}

Platform::Routine TutorialManager::HoldToStertch() {
    co_return;
}
Platform::Routine TutorialManager::ReleaseToPunch() {
    co_return;
}
Platform::Routine TutorialManager::TutorialClick() {
    co_return;
}
void TutorialManager::ShowHoldPrompt(bool) {}

}  // namespace Punchrun
