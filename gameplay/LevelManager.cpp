#include "gameplay/LevelManager.h"

#include <string>

#include "gameplay/CoinFlight.h"
#include "gameplay/PlayerManager.h"
#include "platform/core/World.h"
#include "platform/spline/SplineFollower.h"
#include "template/Game.h"

namespace Punchrun {

using Tarnwell::Template::Game;

void LevelManager::Created() {
    Instance = this;
    levelState = LevelState::TaptoStart;
    inputState = InputState::Passive;
    // coinIMG and the level label need the UI module.
    wayLength = static_cast<float>(splineWay->Length(0.0, 1.0));
}

void LevelManager::FirstFrame() {
    progressValue =
        PlayerManager::Instance->startPercent + (1.0f - static_cast<float>(finishLine->Percent()));
}

void LevelManager::FrameStep() {
    if (once1 && levelState == LevelState::Finished) Multiply();
    if (coinTOUI) CoinToUI();
}

void LevelManager::StartTheGame() {
    Game::Start();
    levelState = LevelState::Playing;
    inputState = InputState::Active;
    PlayerManager::Instance->StartGame();
}

void LevelManager::NextLevel() {
    Game::End(Tarnwell::Template::GameResult::Win);
}

void LevelManager::AddCoinFlight(int32_t n, const glm::vec3& screenPoint) {
    coinTOUI = true;
    count += n;
    position = screenPoint;
}

float LevelManager::PercentToWayLength(float per) const {
    return wayLength * per;
}

float LevelManager::WayLengthToPercent(float way) const {
    // Kept in this order in single precision: callers compare the result with arm percents.
    const float scaled = way * 100.0f;
    const float ratio = scaled / wayLength;
    return ratio / 100.0f;
}

void LevelManager::Multiply() {
    coinTOUI = true;
    once1 = false;
    count = score * multiply - score;
    speed = 1.0f;
}

void LevelManager::CoinToUI() {
    if (instantiate) {
        Platform::Object& copy = GetWorld().Instantiate(*coin, &scoreCanvas->GetTransform());
        copy.GetTransform().SetPositionAndRotation(position, glm::quat(1.0f, 0.0f, 0.0f, 0.0f));
        go = copy;
        instantiate = false;
    }
    CoinFlight::Step(*go, *coinIMG, Time().deltaTime * CoinFlight::Speed * speed);
    if (!CoinFlight::Arrived(*go, *coinIMG)) return;
    if (count >= 1) {
        score += 1;
        GetWorld().Destroy(*go);
        instantiate = true;
        count -= 1;
        if (count <= 0) coinTOUI = false;
    } else {
        coinTOUI = false;
    }
}

}  // namespace Punchrun
