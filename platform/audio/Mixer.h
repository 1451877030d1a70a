#pragma once
// The software mixer behind Audio: effect voices (with a voice limit), one looping music track,
// and the master mute. It knows nothing of SDL: the device callback calls Mix from the audio
// thread, everything else is called from the main thread; one lock keeps them apart.
//
// Voices: a one-shot plays its clip once at a pitch and gain fixed when it starts. A held sound
// (Sfx traits) loops; each Play refreshes it and moves its pitch and gain smoothly towards the
// new intensity, and it fades out at the first EndFrame (end of a game frame) that saw no Play,
// or after a quarter second of output without one when no frames are being reported.
// When an effect has as many voices as its traits allow, or all voices are busy, the oldest one
// gives way: it fades out in a few milliseconds instead of being cut (a cut clicks).
//
// Muting ramps the output down in a few milliseconds, drops the effects that were sounding and
// ignores new ones; the music keeps its place silently so that unmuting picks it up again.
// The output goes through a soft limiter, so overlapping effects never clip.
#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/audio/Sfx.h"
#include "platform/audio/SoundClip.h"
#include "platform/core/Random.h"

namespace Platform {

class Mixer {
public:
    // The music's level under the effects (its clip is scaled by it).
    static constexpr float MusicLevel = 0.5f;

    Mixer(int outputRate, int maxVoices, int32_t seed);

    void SetOutputRate(int outputRate);
    int OutputRate() const;
    // A null clip makes that effect silent.
    void SetSound(Sfx sfx, std::shared_ptr<const SoundClip> clip);
    // May come after PlayMusic (the music is made in the background): it then fades in.
    void SetMusic(std::shared_ptr<const SoundClip> clip);
    bool HasMusic() const;

    // intensity is clamped to [0, 1]; step transposes up the major scale (0 = as made).
    void Play(Sfx sfx, float intensity = 1.0f, int step = 0);
    // Fades out every voice of the effect.
    void Stop(Sfx sfx);
    void PlayMusic();
    void StopMusic();
    bool MusicPlaying() const;

    void SetMuted(bool muted);
    bool Muted() const;

    // End of a game frame: held sounds not played since the last one fade out.
    void EndFrame();

    // Fills `frames` frames of interleaved float output (every channel the same).
    void Mix(float* out, int frames, int channels);

    // Effect voices still sounding (fading ones included).
    int Voices() const;
    int VoicesOf(Sfx sfx) const;
    // Frames written by Mix since the mixer was made.
    int64_t FramesMixed() const { return _framesMixed.load(); }

private:
    struct Voice {
        Sfx sfx;
        std::shared_ptr<const SoundClip> clip;
        double position = 0.0;  // in clip samples
        double step = 1.0;      // clip samples per output frame
        double targetStep = 1.0;
        float gain = 0.0f;
        float targetGain = 0.0f;
        float smoothing = 1.0f;  // per-frame approach towards the targets (1 = at once)
        bool releasing = false;
        bool refreshed = true;
        int64_t framesSinceRefresh = 0;
        uint64_t serial = 0;
    };

    double BaseStep(const SoundClip& clip) const;
    float Smoothing(double seconds) const;
    void Release(Voice& voice, double seconds);
    void MakeRoom(Sfx sfx);
    float MixVoice(Voice& voice);

    mutable std::mutex _mutex;
    int _outputRate;
    int _maxVoices;
    Random _random;
    std::array<std::shared_ptr<const SoundClip>, SfxCount> _sounds{};
    std::vector<Voice> _voices;
    uint64_t _nextSerial = 1;

    std::shared_ptr<const SoundClip> _music;
    double _musicPosition = 0.0;
    float _musicGain = 0.0f;
    float _musicTarget = 0.0f;
    bool _musicOn = false;

    bool _muted = false;
    float _master = 1.0f;
    std::atomic<int64_t> _framesMixed{0};
};

}  // namespace Platform
