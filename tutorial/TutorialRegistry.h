#pragma once
// Makes the tutorial's component known to scene files.
namespace Punchrun {

void RegisterTutorial();

}  // namespace Punchrun
