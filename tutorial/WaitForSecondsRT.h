#pragma once
// A routine wait that counts real time, so it runs out while the game is frozen at time scale
// 0. One object is re-armed with NewTime and waited on again.
#include "platform/core/Routine.h"

namespace Punchrun {

class WaitForSecondsRT {
public:
    float m_Time = 0.0f;

    explicit WaitForSecondsRT(float aWaitTime) : m_Time(aWaitTime) {}

    WaitForSecondsRT& NewTime(float aTime) {
        m_Time = aTime;
        return *this;
    }

    // Read once per frame by the routine scheduler: counts this frame's unscaled time off.
    bool KeepWaiting();

    // The scheduler keeps its own copy of what a routine waits on; this lets a routine wait on
    // this very object so the countdown stays visible on it.
    struct On {
        WaitForSecondsRT* wait;
        bool KeepWaiting() { return wait->KeepWaiting(); }
    };
    On Await() { return On{this}; }
};

}  // namespace Punchrun
