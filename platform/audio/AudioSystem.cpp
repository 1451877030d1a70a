/*
 * Forwards the engine's step to the audio service, ignoring the world.
 */
#include "platform/audio/AudioSystem.h"

#include "platform/audio/Audio.h"

namespace Platform {

void AudioSystem::Step(World&) {
    Audio::EndFrame();
}

}  // namespace Platform
