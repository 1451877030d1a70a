#include <emscripten.h>

#include <utility>

#include "platform/audio/AudioDevice.h"
#include "platform/core/Log.h"

namespace Platform {
namespace {

struct Waiting {
    AudioDevice* device = nullptr;
    AudioDeviceSettings settings;
    bool listening = false;
    bool gestureSeen = false;  // after it, a device opens at once
};

Waiting& TheWaiting() {
    static Waiting waiting;
    return waiting;
}

// Once, on the page's first touch, click or key press (a user gesture, when the browser lets the
// page start its sound), the waiting device is opened from inside that event's handler.
EM_JS(void, ListenForFirstGesture, (), {
    const types = ['touchend', 'mouseup', 'keydown', 'pointerup'];
    const once = () => {
        for (const type of types) window.removeEventListener(type, once, true);
        Module['_punchrun_first_gesture']();
    };
    for (const type of types) window.addEventListener(type, once, true);
});

}  // namespace

extern "C" EMSCRIPTEN_KEEPALIVE void punchrun_first_gesture() {
    Waiting& w = TheWaiting();
    w.gestureSeen = true;
    AudioDevice* device = std::exchange(w.device, nullptr);
    if (!device) return;
    std::string why;
    if (!device->Start(w.settings, why)) Log::Info("Audio: no sound device (" + why + "); the game plays without sound");
}

std::unique_ptr<AudioDevice> AudioDevice::Open(const AudioDeviceSettings& settings, Mixer& mixer,
                                               std::string& why) {
    auto device = std::make_unique<AudioDevice>(mixer);
    Waiting& w = TheWaiting();
    if (w.gestureSeen) return device->Start(settings, why) ? std::move(device) : nullptr;
    w.device = device.get();
    w.settings = settings;
    if (!w.listening) {
        w.listening = true;
        ListenForFirstGesture();
    }
    return device;
}

void AudioDevice::Released(AudioDevice* device) {
    if (TheWaiting().device == device) TheWaiting().device = nullptr;
}

}  // namespace Platform
