/*
 * Ties the names used in scene files to the C++ code behind them. One call fills two tables:
 * component types by name, and the LevelManager methods that scene controls invoke. It has to run
 * before a scene that uses these names is loaded.
 */
#include "gameplay/GameplayRegistry.h"

#include "gameplay/CameraManager.h"
#include "gameplay/ClearView.h"
#include "gameplay/CoinInTheGlass.h"
#include "gameplay/CoinToUI.h"
#include "gameplay/CollisionDetection.h"
#include "gameplay/EnemyManager.h"
#include "gameplay/LevelManager.h"
#include "gameplay/MoneybagHandler.h"
#include "gameplay/MultiplierLook.h"
#include "gameplay/PlayerManager.h"
#include "gameplay/ReachMarker.h"
#include "gameplay/WinSummary.h"
#include "platform/core/BoundMethod.h"
#include "platform/render/Material.h"
#include "platform/scene/ComponentRegistry.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"

namespace Punchrun {

void RegisterGameplay() {
    using Platform::ComponentRegistry;
    // The string is the key scenes use, separate from the C++ name: a class can be renamed freely
    // while its string stays the same.
    ComponentRegistry::Register<LevelManager>("LevelManager");
    ComponentRegistry::Register<CameraManager>("CameraManager");
    ComponentRegistry::Register<CollisionDetection>("CollisionDetection");
    ComponentRegistry::Register<EnemyManager>("EnemyManager");
    ComponentRegistry::Register<MoneybagHandler>("MoneybagHandler");
    ComponentRegistry::Register<CoinInTheGlass>("CoinInTheGlass");
    ComponentRegistry::Register<CoinToUI>("CoinToUI");
    ComponentRegistry::Register<ReachMarker>("ReachMarker");
    ComponentRegistry::Register<WinSummary>("WinSummary");
    ComponentRegistry::Register<MultiplierLook>("MultiplierLook");
    ComponentRegistry::Register<ClearView>("ClearView");
    // PlayerManager is entered by its own function, so a search for Register calls here won't show
    // it.
    RegisterPlayerManager();
    // A control reaches these by string, so changing one means changing the scenes bound to it.
    Platform::MethodRegistry::Register<LevelManager, &LevelManager::StartTheGame>("StartTheGame");
    Platform::MethodRegistry::Register<LevelManager, &LevelManager::NextLevel>("NextLevel");
}

}  // namespace Punchrun
