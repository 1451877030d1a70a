#pragma once
// Everything a scene file of this game may name: the engine's components and assets, the
// template's, the screens', the gameplay's and the tutorial's. Idempotent.
namespace Punchrun {

void RegisterAllComponents();

}  // namespace Punchrun
