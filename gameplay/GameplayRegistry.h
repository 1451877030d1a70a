#pragma once
// Makes the gameplay components known to scene files, with their tuning fields and the
// operations scenes bind to controls ("StartTheGame", "NextLevel").
namespace Punchrun {

void RegisterGameplay();

}  // namespace Punchrun
