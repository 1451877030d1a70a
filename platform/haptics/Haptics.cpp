/*
 * Turns presets into vibration pulses. Play checks the stored setting, notes the preset in each
 * living recorder, then sends its pulse to the one shared device, creating the SDL device if none
 * is set. That device opens hardware only when a pulse needs it, and lets go of it after a failed
 * pulse so that the next one searches afresh.
 */
#include "platform/haptics/Haptics.h"

#include <SDL.h>

#include <algorithm>

#include "platform/core/Log.h"
#include "platform/io/KeyValueStore.h"

namespace Platform {

namespace {

// SDL's haptic device when there is one, else the first joystick that can rumble.
class SdlHapticDevice : public HapticDevice {
public:
    ~SdlHapticDevice() override { Close(); }

    bool Rumble(const HapticPulse& pulse) override {
        if (!Open()) return true;  // nothing to vibrate: silently nothing
        if (_haptic) {
            if (SDL_HapticRumblePlay(_haptic, pulse.strength, pulse.milliseconds) == 0) return true;
        } else if (_joystick) {
            // Clamped first because converting an out-of-range float to Uint16 is undefined. A
            // strength of 0.3 becomes 19660 of 65535, sent to both motors.
            const auto level = static_cast<Uint16>(std::clamp(pulse.strength, 0.0f, 1.0f) * 0xFFFF);
            if (SDL_JoystickRumble(_joystick, level, level, pulse.milliseconds) == 0) return true;
        }
        // The failed pulse is lost, not retried; dropping the handles makes the next call search
        // again.
        Close();
        return false;
    }

private:
    bool Open() {
        if (_haptic || _joystick) return true;
        // SDL's subsystems are started once only, and a failure is remembered, so later pulses
        // give up at once.
        if (!_initialised) {
            _initialised = true;
            _available = SDL_InitSubSystem(SDL_INIT_HAPTIC | SDL_INIT_JOYSTICK) == 0;
        }
        if (!_available) return false;
        // Takes the first device that opens, supports rumble and initialises it, which SDL
        // requires before SDL_HapticRumblePlay. Rejected ones are closed straight away.
        for (int i = 0; i < SDL_NumHaptics() && !_haptic; ++i) {
            SDL_Haptic* h = SDL_HapticOpen(i);
            if (h && SDL_HapticRumbleSupported(h) == SDL_TRUE && SDL_HapticRumbleInit(h) == 0)
                _haptic = h;
            else if (h)
                SDL_HapticClose(h);
        }
        // Joysticks are tried only when no haptic device was found, so at most one of the two
        // handles is set.
        for (int i = 0; i < SDL_NumJoysticks() && !_haptic && !_joystick; ++i) {
            SDL_Joystick* j = SDL_JoystickOpen(i);
            if (j && SDL_JoystickHasRumble(j) == SDL_TRUE)
                _joystick = j;
            else if (j)
                SDL_JoystickClose(j);
        }
        // Finding nothing is not remembered: the next pulse scans again and can pick up a device
        // connected since.
        return _haptic || _joystick;
    }
    void Close() {
        if (_haptic) SDL_HapticClose(_haptic);
        if (_joystick) SDL_JoystickClose(_joystick);
        _haptic = nullptr;
        _joystick = nullptr;
    }

    bool _initialised = false, _available = false;
    SDL_Haptic* _haptic = nullptr;
    SDL_Joystick* _joystick = nullptr;
};

struct State {
    std::unique_ptr<HapticDevice> device;
    // Not owned: each recorder adds itself when constructed and must be removed before it dies, as
    // Play writes through these pointers.
    std::vector<HapticRecorder*> recorders;
};

// Built on first use, so a recorder that is itself a static finds it ready and, being finished
// later, is destroyed before it.
State& Shared() {
    static State state;
    return state;
}

}  // namespace

HapticRecorder::HapticRecorder() {
    Shared().recorders.push_back(this);
}
HapticRecorder::~HapticRecorder() {
    std::erase(Shared().recorders, this);
}

bool Haptics::IsOn() {
    // An absent key reads as 1, and any value but 0 counts as on.
    return Prefs::GetInt(kPrefsKey, 1) != 0;
}
void Haptics::SetOn(bool on) {
    Prefs::SetInt(kPrefsKey, on ? 1 : 0);
}

// Failure and HeavyImpact share full strength and differ in length, 120 against 50 milliseconds. A
// value outside the enum gives an empty pulse.
HapticPulse Haptics::PulseOf(HapticPreset preset) {
    switch (preset) {
        case HapticPreset::Selection:
            return {0.3f, 15};
        case HapticPreset::Success:
            return {0.6f, 40};
        case HapticPreset::Warning:
            return {0.8f, 70};
        case HapticPreset::Failure:
            return {1.0f, 120};
        case HapticPreset::LightImpact:
            return {0.35f, 20};
        case HapticPreset::MediumImpact:
            return {0.65f, 35};
        case HapticPreset::HeavyImpact:
            return {1.0f, 50};
    }
    return {};
}

const char* Haptics::Name(HapticPreset preset) {
    switch (preset) {
        case HapticPreset::Selection:
            return "Selection";
        case HapticPreset::Success:
            return "Success";
        case HapticPreset::Warning:
            return "Warning";
        case HapticPreset::Failure:
            return "Failure";
        case HapticPreset::LightImpact:
            return "LightImpact";
        case HapticPreset::MediumImpact:
            return "MediumImpact";
        case HapticPreset::HeavyImpact:
            return "HeavyImpact";
    }
    return "?";
}

// The previous device is destroyed here, which closes its hardware if it was the SDL one.
void Haptics::SetDevice(std::unique_ptr<HapticDevice> device) {
    Shared().device = std::move(device);
}

void Haptics::Play(HapticPreset preset) {
    if (!IsOn()) return;
    State& s = Shared();
    // Recorded before the device is touched, so a preset counts as played even where nothing can
    // vibrate.
    for (HapticRecorder* r : s.recorders) r->_played.push_back(preset);
    if (!s.device) s.device = std::make_unique<SdlHapticDevice>();
    s.device->Rumble(PulseOf(preset));
}

}  // namespace Platform
