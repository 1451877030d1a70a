#pragma once
// Building blocks for the sounds the game makes itself: oscillators, noise, filters, envelopes
// and note placement. Everything is deterministic (noise is seeded), so the same code always
// gives the same sounds, sample for sample.
#include <cstdint>
#include <vector>

#include "platform/audio/SoundClip.h"
#include "platform/core/Random.h"

namespace Platform::Synth {

inline constexpr int Rate = 44100;
inline constexpr double TwoPi = 6.283185307179586;

// A sound while it is being made: float samples, so that voices add up and filters and gains
// work at full precision; TakeClip rounds it to what is kept and played.
struct Wave {
    int sampleRate = Rate;
    std::vector<float> samples;

    float Peak() const;
    // The clip, the same as SoundClip::FromFloats would make, using up the wave. The rounding
    // is done in the wave's own memory and the half it no longer needs goes back to the system
    // before the clip is allocated: the music's wave is 2.8 MB, and it is made while a level
    // loads, so floats and clip side by side would raise the run's peak by its 1.4 MB clip.
    SoundClip TakeClip() &&;
};

// Frequency of a MIDI note number (69 = A4 = 440 Hz).
double Hz(double midiNote);

// sin(2π·phase) from a table: the synthesiser calls it millions of times.
float Sine(double phase);

// White noise in [-1, 1).
class Noise {
public:
    explicit Noise(int32_t seed) : _random(seed) {}
    float Next() { return static_cast<float>(_random.NextDouble() * 2.0 - 1.0); }
    Random& Generator() { return _random; }

private:
    Random _random;
};

// Chamberlin state-variable filter; cutoff may change every sample.
class Filter {
public:
    // Returns the low-, band- or high-pass output of one step.
    float Low(float in, double cutoffHz, float resonance = 0.7f);
    float Band(float in, double cutoffHz, float resonance = 0.7f);
    float High(float in, double cutoffHz, float resonance = 0.7f);

private:
    void Step(float in, double cutoffHz, float resonance);
    float _low = 0.0f, _band = 0.0f, _high = 0.0f;
    double _cutoff = -1.0;
    float _coefficient = 0.0f;
};

// Band-limited sawtooth and square by phase accumulation with polyBLEP corners.
class Oscillator {
public:
    float Saw(double hz);
    float Square(double hz);
    float Sine(double hz);

private:
    double Advance(double hz);
    double _phase = 0.0;
};

// Linear attack then exponential decay (time constant `decay`), both in seconds.
float Envelope(double t, double attack, double decay);

// Adds `length` seconds of `voice(t)` starting at `start` seconds. With `wrap` the tail that
// runs past the end continues from the start (for seamless loops); otherwise it is cut.
template <class F>
void Add(Wave& clip, double start, double length, F&& voice, bool wrap = false) {
    const auto n = static_cast<long>(clip.samples.size());
    const long first = static_cast<long>(start * clip.sampleRate);
    const long count = static_cast<long>(length * clip.sampleRate);
    for (long i = 0; i < count; ++i) {
        long at = first + i;
        if (at >= n) {
            if (!wrap || n == 0) break;
            at %= n;
        }
        clip.samples[static_cast<size_t>(at)] += voice(static_cast<double>(i) / clip.sampleRate);
    }
}

// A silent wave of the given length.
Wave Silence(double seconds);
// Scales the wave so its peak is `peak`.
void Normalise(Wave& clip, float peak);
// Short fades at both ends so a cut never clicks.
void SoftenEdges(Wave& clip, double seconds = 0.003);
// Makes the wave loop without a seam: its last `seconds` are crossfaded into its start and cut.
void CrossfadeLoop(Wave& clip, double seconds);

}  // namespace Platform::Synth
