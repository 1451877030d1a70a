#pragma once
// Frame step 9 (Slots::Audio): tells the audio service that a frame has ended, so that held
// sounds no longer played this frame fade out.
#include "platform/core/World.h"

namespace Platform {

class AudioSystem : public EngineSystem {
public:
    void Step(World& world) override;
};

}  // namespace Platform
