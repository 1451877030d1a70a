#pragma once
// Registers the template's start-up operations with the engine, in the order the game relies on:
//   before any scene, first of all:  Game.Init (reads the save file the others use)
//   once the code is loaded:         ReviewPromptHandler.Init
//   after the first scene:           SceneHelper.Init (the scene catalogue's tutorial bookkeeping)
#include <functional>

namespace Tarnwell::Template {

// Startup order of Game.Init: before every other registration of the program.
inline constexpr int GameInitOrder = -1'000'000;

// `sceneHelperInit` is the scene catalogue's start-up operation; it is registered for after the
// first scene when given.
void RegisterStartup(std::function<void()> sceneHelperInit = nullptr);

}  // namespace Tarnwell::Template
