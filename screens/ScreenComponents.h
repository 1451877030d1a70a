#pragma once
namespace Tarnwell::Template {

// Registers LoadingScreen and SplashTimeline with the scene registry, and the splash timeline's
// operations "LoadLevel" and "ActivateLevel" for timelines to call.
void RegisterScreenComponents();

}  // namespace Tarnwell::Template
