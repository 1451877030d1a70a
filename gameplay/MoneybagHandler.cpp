#include "gameplay/MoneybagHandler.h"

#include "platform/core/World.h"

namespace Punchrun {

void MoneybagHandler::Created() {}

void MoneybagHandler::FrameStep() {
    if (hit) Hit();
}

void MoneybagHandler::Hit() {
    time -= Time().deltaTime;
    if (time <= 0.0f) hit = false;
}

}  // namespace Punchrun
