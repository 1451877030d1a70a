#pragma once
// A sound held in memory: mono samples in [-1, 1] at their own sample rate. The mixer resamples
// on the fly, so clips of any rate play at the right pitch on any device.
#include <string>
#include <vector>

namespace Platform {

struct SoundClip {
    int sampleRate = 44100;
    std::vector<float> samples;

    double Seconds() const { return sampleRate > 0 ? static_cast<double>(samples.size()) / sampleRate : 0.0; }
    float Peak() const;
    float Rms() const;

    // Reads a WAV file of any format SDL understands, mixed down to mono floats. False with
    // `error` set to one sentence naming the file when it is missing or cannot be decoded.
    static bool LoadWav(const std::string& path, SoundClip& out, std::string* error = nullptr);
    // Writes 16-bit mono PCM (for listening to the synthesised sounds and for replacements).
    bool WriteWav(const std::string& path, std::string* error = nullptr) const;
};

}  // namespace Platform
