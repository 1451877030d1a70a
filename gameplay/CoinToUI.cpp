/*
 * Flies copies of a coin to the counter strictly one at a time: each arrival scores, destroys the
 * copy and asks for the next one on the following frame, until count runs out.
 */
#include "gameplay/CoinToUI.h"

#include "gameplay/CameraManager.h"
#include "gameplay/CoinFlight.h"
#include "gameplay/LevelManager.h"
#include "platform/core/World.h"
#include "platform/render/MeshRenderer.h"

namespace Punchrun {

void CoinToUI::FrameStep() {
    if (!coinTOUI) return;
    if (once) {
        once = false;
        // Taken once, so each copy starts from the same screen point even when the camera has
        // moved on.
        position = CameraManager::Instance->mainCam->WorldToScreenPoint(GetTransform().Position());
    }
    LevelManager& level = *LevelManager::Instance;
    if (instantiate) {
        // The world coin hides while its copies fly.
        auto* renderer = GetObject().GetComponent<Platform::MeshRenderer>();
        if (!renderer) throw Platform::MissingReference("The flying coin's object has no MeshRenderer");
        renderer->SetEnabled(false);
        Platform::Object& copy = GetWorld().Instantiate(*coin, &level.scoreCanvas->GetTransform());
        copy.SetActive(true);
        CoinFlight::Place(copy, position);
        go = copy;
        instantiate = false;
    }
    CoinFlight::Step(*go, *level.coinIMG, Time().deltaTime * CoinFlight::Speed);
    if (!CoinFlight::Arrived(*go, *level.coinIMG)) return;
    level.score += 1;
    GetWorld().Destroy(*go);
    count -= 1;
    instantiate = true;
    // Only an exact zero ends the run, so count has to start at 1 or more: from 2, the first
    // arrival leaves 1 and the second removes the object.
    if (count == 0) GetWorld().Destroy(GetObject());
}

}  // namespace Punchrun
