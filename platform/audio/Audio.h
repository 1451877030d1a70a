#pragma once
// The game's sound: effects, the music loop and the mute control, one line per call.
//
//     Platform::Audio::Play(Platform::Sfx::Punch);
//     Platform::Audio::Play(Platform::Sfx::StretchCreak, stretch);   // every frame of the stretch
//     Platform::Audio::PlayStep(Platform::Sfx::Multiplier, labelIndex);
//     Platform::Audio::PlayMusic();
//     Platform::Audio::SetSoundOn(false);                            // the start screen's toggle
//
// Open starts the service at start-up: it opens an SDL audio device and, on a thread of its own,
// reads the "Sound" key of the key-value store (1 on, 0 off, on when absent) and makes the
// effects (some tens of milliseconds); the music is made in the background on the first
// PlayMusic. With no device (no audio subsystem, no sound card, a driver that cannot start) it
// logs one info line and every call is a silent no-op; the game never depends on sound. Calls before Open or after Close are
// no-ops too, so gameplay code never checks anything before playing.
//
// All calls are for the main thread. Effects are mixed in software; pitch variation comes from
// a seeded generator, so with a fixed seed every run plays the same pitches.
//
// Held sounds (the stretch creak) stop by themselves when a frame passes without a Play: the
// AudioSystem reports the end of every frame (frame step 9, Slots::Audio). Play adds it to the
// current world when it is not there yet; Attach does so up front.
#include <cstdint>
#include <optional>
#include <string>

#include "platform/audio/AudioDevice.h"
#include "platform/audio/Sfx.h"

namespace Platform {

class Mixer;
class World;

struct AudioOptions {
    AudioDeviceSettings device;
    std::optional<int32_t> seed;  // pitch variation; none: from the system's entropy
    int maxVoices = 16;           // effects sounding at once
    std::string soundFolder;      // replacement WAV files; empty: <content root>/audio
};

class Audio {
public:
    // True when a device is playing. Opening again closes the previous device first.
    static bool Open(const AudioOptions& options = {});
    static void Close();
    // Starts closing: effects not yet made are given up and the device's stream is stopped on a
    // thread of its own, so that the caller can close its window meanwhile; Close finishes.
    static void BeginClose();
    // Waits for the service's own threads (the stored setting, the effects, the music), giving
    // up effects not made yet; the device keeps playing what it has. Before the process ends
    // without closing the device, so that no thread is left inside the key-value store.
    static void FinishWork();
    static bool IsOpen();

    // One effect at `intensity` (0 to 1; see Sfx.h for what it means per effect).
    static void Play(Sfx sfx, float intensity = 1.0f);
    // The effect `step` notes higher up the major scale: multiplier labels and coin runs climb.
    static void PlayStep(Sfx sfx, int step, float intensity = 1.0f);
    // Fades out every voice of the effect (a held sound also stops by itself).
    static void Stop(Sfx sfx);

    // The music loop, fading in (the first time, once it is made); it plays until StopMusic
    // (fading out) or Close.
    static void PlayMusic();
    static void StopMusic();
    static bool MusicPlaying();

    // The mute control: writes "Sound" (1 or 0) and takes effect at once. Works without a
    // device too, so the setting is kept either way.
    static void SetSoundOn(bool on);
    static bool SoundOn();

    // While the app is in the background: everything stands still and the device plays silence;
    // effects played meanwhile wait and sound on resume.
    static void SetPaused(bool paused);
    static bool Paused();

    // Adds the AudioSystem to the world (once).
    static void Attach(World& world);
    // End of a game frame (the AudioSystem calls it).
    static void EndFrame();

    // The mixer of the open device, or nullptr (tests and tools look at its voices).
    static Mixer* CurrentMixer();
    // The device's driver name ("disk", "dummy", "pulseaudio", ...), empty when not open.
    static std::string DriverName();
};

}  // namespace Platform
