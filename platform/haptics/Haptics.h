#pragma once
// Vibration presets, played through SDL's haptic device (a phone's vibrator, a force-feedback
// device) or a joystick's rumble when the device has one, and silently not at all otherwise.
//
// The player's choice is kept in the key-value store under "Vibration": 1 on, 0 off, on when the
// key is absent. Every Play reads it, so switching vibration off takes effect at once.
// Main thread only.
#include <cstdint>
#include <memory>
#include <vector>

namespace Platform {

enum class HapticPreset { Selection, Success, Warning, Failure, LightImpact, MediumImpact, HeavyImpact };

// How a preset feels: one pulse of a strength from 0 to 1.
struct HapticPulse {
    float strength = 0.0f;
    uint32_t milliseconds = 0;
    friend bool operator==(const HapticPulse&, const HapticPulse&) = default;
};

// Where pulses go. The default is SDL's; tests put in their own.
class HapticDevice {
public:
    virtual ~HapticDevice() = default;
    // False when the device could not play it (it is then forgotten and looked for again).
    virtual bool Rumble(const HapticPulse& pulse) = 0;
};

class Haptics {
public:
    static constexpr const char* kPrefsKey = "Vibration";

    // Plays the preset unless vibration is off.
    static void Play(HapticPreset preset);

    static bool IsOn();
    static void SetOn(bool on);  // stores the choice

    static HapticPulse PulseOf(HapticPreset preset);
    static const char* Name(HapticPreset preset);

    // Replaces the device (nullptr: back to SDL's, looked for on the next Play).
    static void SetDevice(std::unique_ptr<HapticDevice> device);
};

// Every preset played while it lives, in order (only those that passed the "Vibration" check).
class HapticRecorder {
public:
    HapticRecorder();
    ~HapticRecorder();
    HapticRecorder(const HapticRecorder&) = delete;
    HapticRecorder& operator=(const HapticRecorder&) = delete;

    const std::vector<HapticPreset>& Played() const { return _played; }
    void Clear() { _played.clear(); }

private:
    friend class Haptics;
    std::vector<HapticPreset> _played;
};

}  // namespace Platform
