#pragma once
// Marks once per saved data that the store review prompt is due: when a level whose number has
// reached the player's threshold is loaded. The flag in the save file is its only output.
#include <cstdint>

#include "template/LevelData.h"
#include "template/LevelState.h"

namespace Tarnwell::Template {

class ReviewPromptHandler {
public:
    ReviewPromptHandler() = delete;

    // The start-up operation that runs once the code is loaded, after Game::Init. Subscribes to
    // the level record unless the prompt was already requested, and reads the threshold once.
    static void Init();

    // Back to the state before Init (the subscription goes with Game's record). Tests only.
    static void ResetForTests();

private:
    static void OnLevelStateChange(LevelState levelState, LevelData& levelData);

    static inline int32_t ReviewRequestLevel = 0;
};

}  // namespace Tarnwell::Template
