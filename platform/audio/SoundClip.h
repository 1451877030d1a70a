#pragma once
// A sound held in memory: mono 16-bit samples at their own sample rate. The mixer reads them as
// floats in [-1, 1] and resamples on the fly, so clips of any rate play at the right pitch on
// any device. Sixteen bits are what a WAV file of the sound holds, and half of what floats would
// take: the music loop alone is 1.4 MB this way.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace Platform {

struct SoundClip {
    // Full scale: the sample value that reads as 1.0.
    static constexpr float FullScale = 32767.0f;

    int sampleRate = 44100;
    std::vector<int16_t> samples;

    size_t Size() const { return samples.size(); }
    bool Empty() const { return samples.empty(); }
    // Sample `i` in [-1, 1].
    float At(size_t i) const { return static_cast<float>(samples[i]) * (1.0f / FullScale); }
    double Seconds() const { return sampleRate > 0 ? static_cast<double>(samples.size()) / sampleRate : 0.0; }
    float Peak() const;
    float Rms() const;
    // Every sample in [-1, 1] (for analysis and tools; the mixer reads At).
    std::vector<float> ToFloats() const;

    // The 16-bit value kept for a float sample: rounded to the nearest step; anything outside
    // [-1, 1] is clipped and anything not finite is silence.
    static int16_t Quantise(float sample);
    static SoundClip FromFloats(int sampleRate, std::span<const float> samples);

    // Reads a WAV file of any format SDL understands, mixed down to mono. False with `error` set
    // to one sentence naming the file when it is missing or cannot be decoded.
    static bool LoadWav(const std::string& path, SoundClip& out, std::string* error = nullptr);
    // Writes 16-bit mono PCM (for listening to the synthesised sounds and for replacements).
    bool WriteWav(const std::string& path, std::string* error = nullptr) const;
};

}  // namespace Platform
