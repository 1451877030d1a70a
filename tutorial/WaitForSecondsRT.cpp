/*
 * Counts a wait down by unscaled frame time, ending at zero or below.
 */
#include "tutorial/WaitForSecondsRT.h"

#include "platform/core/World.h"

namespace Punchrun {

bool WaitForSecondsRT::KeepWaiting() {
    m_Time -= Platform::World::Current().Time().unscaledDeltaTime;
    return m_Time > 0.0f;
}

}  // namespace Punchrun
