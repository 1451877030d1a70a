#include "platform/audio/Synth.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace Platform::Synth {

double Hz(double midiNote) {
    return 440.0 * std::pow(2.0, (midiNote - 69.0) / 12.0);
}

namespace {
constexpr int TableSize = 4096;
const std::array<float, TableSize + 1>& SineTable() {
    static const auto table = [] {
        std::array<float, TableSize + 1> t{};
        for (int i = 0; i <= TableSize; ++i) t[i] = static_cast<float>(std::sin(TwoPi * i / TableSize));
        return t;
    }();
    return table;
}

double PolyBlep(double t, double dt) {
    if (t < dt) {
        t /= dt;
        return t + t - t * t - 1.0;
    }
    if (t > 1.0 - dt) {
        t = (t - 1.0) / dt;
        return t * t + t + t + 1.0;
    }
    return 0.0;
}
}  // namespace

float Sine(double phase) {
    double p = (phase - std::floor(phase)) * TableSize;
    auto i = static_cast<int>(p);
    auto f = static_cast<float>(p - i);
    const auto& t = SineTable();
    return t[i] + (t[i + 1] - t[i]) * f;
}

void Filter::Step(float in, double cutoffHz, float resonance) {
    // Two passes per sample keep the filter stable up to a third of the sample rate.
    // Most callers hold the cutoff still: the sine is only worked out when it moves.
    if (cutoffHz != _cutoff) {
        _cutoff = cutoffHz;
        // 2·sin(π·fc / 2R), from the table (the filter runs two passes, so the rate is 2R).
        _coefficient = 2.0f * Sine(std::min(cutoffHz, Rate / 3.0) / (4.0 * Rate));
    }
    const float ff = _coefficient;
    float damp = 1.0f / std::max(resonance, 0.5f);
    for (int pass = 0; pass < 2; ++pass) {
        _low += ff * _band;
        _high = in - _low - damp * _band;
        _band += ff * _high;
    }
}

float Filter::Low(float in, double cutoffHz, float resonance) {
    Step(in, cutoffHz, resonance);
    return _low;
}
float Filter::Band(float in, double cutoffHz, float resonance) {
    Step(in, cutoffHz, resonance);
    return _band;
}
float Filter::High(float in, double cutoffHz, float resonance) {
    Step(in, cutoffHz, resonance);
    return _high;
}

double Oscillator::Advance(double hz) {
    double before = _phase;
    _phase += hz / Rate;
    _phase -= std::floor(_phase);
    return before;
}

float Oscillator::Saw(double hz) {
    double dt = hz / Rate;
    double t = Advance(hz);
    return static_cast<float>(2.0 * t - 1.0 - PolyBlep(t, dt));
}

float Oscillator::Square(double hz) {
    double dt = hz / Rate;
    double t = Advance(hz);
    double v = t < 0.5 ? 1.0 : -1.0;
    v += PolyBlep(t, dt);
    double t2 = t + 0.5;
    v -= PolyBlep(t2 - std::floor(t2), dt);
    return static_cast<float>(v);
}

float Oscillator::Sine(double hz) {
    return Synth::Sine(Advance(hz));
}

float Envelope(double t, double attack, double decay) {
    if (t < 0.0) return 0.0f;
    if (t < attack) return static_cast<float>(t / attack);
    // Single precision is plenty for a loudness curve and several times faster.
    return std::exp(static_cast<float>(-(t - attack) / decay));
}

float Wave::Peak() const {
    float peak = 0.0f;
    for (float s : samples) peak = std::max(peak, std::fabs(s));
    return peak;
}

SoundClip Wave::TakeClip() && {
    const size_t n = samples.size();
    auto* bytes = reinterpret_cast<unsigned char*>(samples.data());
    // Sample i's 16 bits go to bytes [2i, 2i + 2), which hold floats already read (those of
    // samples i / 2 and below), so one pass forwards rounds every sample in place.
    for (size_t i = 0; i < n; ++i) {
        float f;
        std::memcpy(&f, bytes + 4 * i, sizeof f);
        const int16_t v = SoundClip::Quantise(f);
        std::memcpy(bytes + 2 * i, &v, sizeof v);
    }
    // The whole pages of the upper half now hold nothing anyone reads again.
    const auto page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
    const auto from = (reinterpret_cast<uintptr_t>(bytes + 2 * n) + page - 1) / page * page;
    const auto to = reinterpret_cast<uintptr_t>(bytes + 4 * n) / page * page;
    if (to > from) madvise(reinterpret_cast<void*>(from), to - from, MADV_DONTNEED);
    SoundClip clip;
    clip.sampleRate = sampleRate;
    clip.samples.resize(n);
    if (n) std::memcpy(clip.samples.data(), bytes, 2 * n);
    std::vector<float>().swap(samples);
    return clip;
}

Wave Silence(double seconds) {
    Wave clip;
    clip.sampleRate = Rate;
    clip.samples.assign(static_cast<size_t>(seconds * Rate), 0.0f);
    return clip;
}

void Normalise(Wave& clip, float peak) {
    float current = clip.Peak();
    if (current <= 0.0f) return;
    float scale = peak / current;
    for (float& s : clip.samples) s *= scale;
}

void SoftenEdges(Wave& clip, double seconds) {
    auto n = std::min(clip.samples.size() / 2, static_cast<size_t>(seconds * clip.sampleRate));
    for (size_t i = 0; i < n; ++i) {
        float g = static_cast<float>(i) / static_cast<float>(n);
        clip.samples[i] *= g;
        clip.samples[clip.samples.size() - 1 - i] *= g;
    }
}

void CrossfadeLoop(Wave& clip, double seconds) {
    auto n = std::min(clip.samples.size() / 2, static_cast<size_t>(seconds * clip.sampleRate));
    size_t keep = clip.samples.size() - n;
    for (size_t i = 0; i < n; ++i) {
        // Equal-power: the two ends are unrelated noise-like textures.
        double x = static_cast<double>(i) / static_cast<double>(n);
        auto in = static_cast<float>(std::sin(x * 1.5707963267948966));
        auto out = static_cast<float>(std::cos(x * 1.5707963267948966));
        clip.samples[i] = clip.samples[i] * in + clip.samples[keep + i] * out;
    }
    clip.samples.resize(keep);
}

}  // namespace Platform::Synth
