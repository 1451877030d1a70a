#pragma once
#include <atomic>
// An SDL audio output: 32-bit float, stereo, pulled by SDL's audio thread from a Mixer.
//
// Headless runs and tests name SDL's "dummy" driver (no output) or its "disk" driver, which
// writes the mixed output as raw interleaved floats to the file named by the environment
// variable SDL_DISKAUDIOFILE.
#include <memory>
#include <string>

namespace Platform {

class Mixer;

struct AudioDeviceSettings {
    std::string driver;  // empty: SDL's own choice (the SDL_AUDIODRIVER variable still counts)
    int frequency = 44100;
    int bufferFrames = 512;  // about 12 ms at 44.1 kHz: a punch is heard with the frame it lands
};

class AudioDevice {
public:
    // Opens the device playing `mixer` (whose output rate is set to the device's), or nullptr
    // with `why` set when there is no audio subsystem or no device.
    // The desktop opens it at once; the browser, which lets a page make sound only from a user's
    // gesture, opens it in the first touch, click or key press and plays nothing until then
    // (AudioDeviceDesktop.cpp / AudioDeviceWeb.cpp).
    static std::unique_ptr<AudioDevice> Open(const AudioDeviceSettings& settings, Mixer& mixer,
                                             std::string& why);
    AudioDevice() = default;  // not open: Open makes working ones
    ~AudioDevice();
    AudioDevice(const AudioDevice&) = delete;
    AudioDevice& operator=(const AudioDevice&) = delete;

    // Paused, SDL feeds the device silence and the mixer stands still (the app in the background).
    void SetPaused(bool paused);
    bool Paused() const { return _paused; }

    // Stops the stream and closes the device, leaving SDL's audio subsystem to the destructor.
    // It waits for SDL's audio thread to finish its period (a buffer's worth of time, 23 ms at
    // 1,024 frames), so the app calls it from a thread of its own while it closes the window.
    void Stop();

    int Frequency() const { return _frequency; }
    int Channels() const { return _channels; }
    const std::string& Driver() const { return _driver; }

    // Opens SDL's device for the mixer given at construction; false with `why` set.
    bool Start(const AudioDeviceSettings& settings, std::string& why);

    explicit AudioDevice(Mixer& mixer) : _mixer(&mixer) {}

private:
    static void Callback(void* userdata, unsigned char* stream, int length);
    // The host forgets a device that goes before it was started.
    static void Released(AudioDevice* device);

    bool _initialised = false;  // holds a reference on SDL's audio subsystem
    std::atomic<unsigned int> _id{0};
    Mixer* _mixer = nullptr;
    bool _paused = false;
    int _frequency = 0;
    int _channels = 0;
    std::string _driver;
};

}  // namespace Platform
