#pragma once
namespace Tarnwell::Template {

// Registers LoadingScreen, SplashTimeline, SoundToggle and VibrationToggle with the scene
// registry, the splash timeline's operations "LoadLevel" and "ActivateLevel" for timelines to
// call, and the toggles' "Toggle" for buttons.
void RegisterScreenComponents();

}  // namespace Tarnwell::Template
