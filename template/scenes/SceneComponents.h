#pragma once
namespace Tarnwell::Template {

// Registers the level loading's component types with the scene registry (AsyncSceneLoader, so
// that the surviving loader can be copied and named like any scene component).
void RegisterTemplateSceneComponents();

}  // namespace Tarnwell::Template
