/*
 * Listens for level loads and sets the saved flag once the level number reaches the threshold.
 */
#include "template/ReviewPromptHandler.h"

#include "template/DataHelper.h"
#include "template/Game.h"

namespace Tarnwell::Template {

void ReviewPromptHandler::Init() {
    if (DataHelper::ReviewPromptRequested()) return;
    LevelData::StateChangedEvent::Handler handler(&ReviewPromptHandler::OnLevelStateChange);
    // Once per run: a repeated Init must not make the handler run twice per change.
    Game::LevelData().StateChanged.Unsubscribe(handler);
    Game::LevelData().StateChanged.Subscribe(handler);
    ReviewRequestLevel = DataHelper::Settings().reviewPromptLevel;
}

void ReviewPromptHandler::OnLevelStateChange(LevelState levelState, LevelData& levelData) {
    if (levelState != LevelState::Loaded) return;
    // With a threshold of 3, level 2 changes nothing and level 3 sets the flag. The flag is tested
    // again here because the subscription remains after it is set.
    if (!DataHelper::ReviewPromptRequested() && levelData.LevelNo() >= ReviewRequestLevel)
        DataHelper::SetReviewPromptRequested(true);
}

void ReviewPromptHandler::ResetForTests() {
    ReviewRequestLevel = 0;
}

}  // namespace Tarnwell::Template
