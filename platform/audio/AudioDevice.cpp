/*
 * Opens an SDL output and lets SDL pull sound through it: Start registers Callback with this
 * object as user data, and SDL's audio thread then has the Mixer fill each buffer. SDL keeps that
 * pointer, so the object must outlive the open device. Teardown closes the device first and then
 * gives up the audio subsystem.
 */
#include "platform/audio/AudioDevice.h"

#include <SDL.h>

#include "platform/audio/Mixer.h"

namespace Platform {

bool AudioDevice::Start(const AudioDeviceSettings& settings, std::string& why) {
    // A driver named by an earlier Open must not stick to this one.
    if (settings.driver.empty())
        SDL_ResetHint(SDL_HINT_AUDIODRIVER);
    else
        SDL_SetHint(SDL_HINT_AUDIODRIVER, settings.driver.c_str());
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        why = SDL_GetError();
        return false;
    }
    AudioDevice* device = this;
    Mixer& mixer = *_mixer;
    device->_initialised = true;

    SDL_AudioSpec want{};
    want.freq = settings.frequency;
    want.format = AUDIO_F32SYS;
    want.channels = 2;
    want.samples = static_cast<Uint16>(settings.bufferFrames);
    want.callback = &AudioDevice::Callback;
    want.userdata = device;
    SDL_AudioSpec have{};
    // The rate may differ (the mixer resamples); format and channels are ours to pick.
    device->_id = SDL_OpenAudioDevice(nullptr, 0, &want, &have, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
    if (device->_id == 0) {
        why = SDL_GetError();
        return false;  // the destructor gives the subsystem back
    }
    device->_frequency = have.freq;
    device->_channels = have.channels;
    const char* driver = SDL_GetCurrentAudioDriver();
    device->_driver = driver ? driver : "";
    mixer.SetOutputRate(have.freq);
    // SDL opens a device paused, so Callback cannot run before this call, by which time the
    // channel count and the mixer's rate are set.
    SDL_PauseAudioDevice(device->_id, _paused ? 1 : 0);
    return true;
}

void AudioDevice::SetPaused(bool paused) {
    if (paused == _paused) return;
    _paused = paused;
    if (_id != 0) SDL_PauseAudioDevice(_id, paused ? 1 : 0);
}

void AudioDevice::Stop() {
    // Swapping in 0 first means a second Stop, such as the destructor's after an earlier call,
    // finds nothing to close.
    if (const unsigned int id = _id.exchange(0); id != 0) SDL_CloseAudioDevice(id);
}

AudioDevice::~AudioDevice() {
    Released(this);
    Stop();
    if (_initialised) SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void AudioDevice::Callback(void* userdata, unsigned char* stream, int length) {
    auto* self = static_cast<AudioDevice*>(userdata);
    // For example, 4,096 bytes of stereo float are 4096 / (4 * 2) = 512 frames.
    const int frames = length / static_cast<int>(sizeof(float) * static_cast<size_t>(self->_channels));
    self->_mixer->Mix(reinterpret_cast<float*>(stream), frames, self->_channels);
}

}  // namespace Platform
