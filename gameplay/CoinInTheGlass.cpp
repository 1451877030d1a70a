#include "gameplay/CoinInTheGlass.h"

#include "platform/core/World.h"

namespace Punchrun {

void CoinInTheGlass::Created() {}

void CoinInTheGlass::FrameStep() {}

}  // namespace Punchrun
