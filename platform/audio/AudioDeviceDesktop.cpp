/*
 * Starts the device within Open itself, so no pointer to it is kept and Released has nothing to
 * forget.
 */
#include "platform/audio/AudioDevice.h"

namespace Platform {

std::unique_ptr<AudioDevice> AudioDevice::Open(const AudioDeviceSettings& settings, Mixer& mixer,
                                               std::string& why) {
    auto device = std::make_unique<AudioDevice>(mixer);
    if (!device->Start(settings, why)) return nullptr;
    return device;
}

void AudioDevice::Released(AudioDevice*) {}

}  // namespace Platform
