#pragma once
// Makes every engine component that a scene file may name known to the scene loader, with its
// tuning fields, and registers the loaders of the engine's asset types (materials, shaders,
// meshes, fonts, animation clips). Idempotent: calling it again changes nothing.
namespace Platform {

void RegisterEngineComponents();

}  // namespace Platform
