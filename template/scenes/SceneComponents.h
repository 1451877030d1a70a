#pragma once
namespace Tarnwell::Template {

// Registers the level loading's component types with the scene registry (AsyncSceneLoader, so
// that the surviving loader can be copied and named like any scene component).
void RegisterTemplateSceneComponents();

// The template's three start-up registrations (RegisterStartup) with the scene catalogue's
// SceneHelper.Init as the third one, after the first scene has loaded. The game calls this once.
void RegisterTemplateStartupWithScenes();

}  // namespace Tarnwell::Template
