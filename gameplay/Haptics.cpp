#include "gameplay/Haptics.h"

namespace Punchrun::Haptics {

// The device presets come with platform/haptics; until it lands these play nothing.
void Success() {}
void Failure() {}

}  // namespace Punchrun::Haptics
