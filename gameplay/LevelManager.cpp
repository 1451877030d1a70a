#include "gameplay/LevelManager.h"

#include <string>

#include "gameplay/CoinFlight.h"
#include "gameplay/PlayerManager.h"
#include "platform/audio/Audio.h"
#include "platform/core/MathUtil.h"
#include "platform/core/World.h"
#include "platform/haptics/Haptics.h"
#include "platform/spline/SplineFollower.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"
#include "template/Game.h"
#include "template/scenes/SceneHandler.h"

namespace Punchrun {

using Tarnwell::Template::Game;

void LevelManager::Created() {
    Instance = this;
    levelState = LevelState::TaptoStart;
    inputState = InputState::Passive;
    Platform::Image* icon = scoreCanvas->GetComponentInChildren<Platform::Image>();
    coinIMG = icon ? &icon->GetObject() : nullptr;
    wayLength = static_cast<float>(splineWay->Length(0.0, 1.0));
    // The saved counter includes the tutorial level played once, so the first regular level
    // shows 1. In 64 bits: a save may hold any 32-bit number, INT32_MIN included.
    levelText->text = "LEVEL " + std::to_string(static_cast<int64_t>(Game::LevelData().LevelNo()) - 1);
}

void LevelManager::FirstFrame() {
    progressValue =
        PlayerManager::Instance->startPercent + (1.0f - static_cast<float>(finishLine->Percent()));
}

void LevelManager::FrameStep() {
    Platform::Text* scoreLabel = scoreCanvas->GetComponentInChildren<Platform::Text>();
    if (!scoreLabel) throw Platform::MissingReference("The score canvas has no text label");
    scoreLabel->text = std::to_string(score);

    float fill = 0.0f;
    if (progressValue != 1.0f) {
        const float d = static_cast<float>(finishLine->Percent() -
                                           PlayerManager::Instance->playerSplineFollower->Percent());
        fill = Platform::Math::Clamp01((1.0f - d - progressValue) / (1.0f - progressValue));
    }
    levelProgress->fillAmount = fill;

    if (levelState == LevelState::Finished) winCanvas->SetActive(true);
    if (once1 && levelState == LevelState::Finished) Multiply();
    if (coinTOUI) CoinToUI();
}

void LevelManager::StartTheGame() {
    Game::Start();
    levelState = LevelState::Playing;
    inputState = InputState::Active;
    PlayerManager::Instance->StartGame();
    // The music belongs to play, not to the level's loading: it starts with the tap.
    Platform::Audio::PlayMusic();
}

void LevelManager::NextLevel() {
    // The saved level and the played tutorials must be up to date before the load picks the scene.
    Game::End(Tarnwell::Template::GameResult::Win);
    Tarnwell::Template::SceneHandler::LoadLevel(false);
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
    // Kept in this order in single precision: the punch reach is compared with arm percents
    // computed the same way.
    const float scaled = way * 100.0f;
    const float ratio = scaled / wayLength;
    return ratio / 100.0f;
}

void LevelManager::Multiply() {
    once1 = false;
    speed = 1.0f;
    // Multiply runs once, on the first frame of the win screen.
    Platform::Audio::Play(Platform::Sfx::WinJingle);
    // Coins still in the air when the level ends stay due; the bonus comes on top of them. With
    // nothing to add no coin flies, so the counter never shows a coin that counts for nothing.
    count += score * multiply - score;
    if (count > 0) coinTOUI = true;
}

void LevelManager::CoinToUI() {
    if (instantiate) {
        Platform::Object& copy = GetWorld().Instantiate(*coin, &scoreCanvas->GetTransform());
        copy.SetActive(true);
        CoinFlight::Place(copy, position);
        go = copy;
        instantiate = false;
    }
    CoinFlight::Step(*go, *coinIMG, Time().deltaTime * CoinFlight::Speed * speed);
    if (!CoinFlight::Arrived(*go, *coinIMG)) return;
    if (count >= 1) {
        // Every coin counted into the score is felt.
        Platform::Haptics::Play(Platform::HapticPreset::Success);
        // The end-of-level bonus climbs the scale coin by coin; coins during play just ding.
        if (levelState == LevelState::Finished)
            Platform::Audio::PlayStep(Platform::Sfx::BonusCoin, score % 8);
        else
            Platform::Audio::Play(Platform::Sfx::Coin);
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
