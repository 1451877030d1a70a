// The synthesised sounds: present, clean at the edges, below full scale even when mixed all at
// once over the music, and the same every time they are made.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "platform/audio/Mixer.h"
#include "platform/audio/SoundBank.h"
#include "platform/audio/SoundRecipes.h"
#include "platform/audio/Synth.h"

namespace {

using Platform::Sfx;
using Platform::SoundBank;
using Platform::TraitsOf;

TEST(Sounds, EveryEffectIsAudibleFiniteAndBelowFullScale) {
    for (Sfx sfx : Platform::AllSfx()) {
        auto clip = SoundBank::Synthesised(sfx);
        const char* name = TraitsOf(sfx).name.data();
        ASSERT_TRUE(clip) << name;
        EXPECT_GT(clip->Seconds(), 0.1) << name;
        EXPECT_LT(clip->Seconds(), 3.0) << name;  // effects are short; the win jingle is the longest
        EXPECT_GT(clip->Peak(), 0.5f) << name;
        EXPECT_LT(clip->Peak(), 0.9f) << name;
        EXPECT_GT(clip->Rms(), 0.02f) << name;
        if (!TraitsOf(sfx).held) {
            // A one-shot starts and ends at rest: no click when it starts or ends.
            EXPECT_LT(std::fabs(clip->At(0)), 1e-3f) << name;
            EXPECT_LT(std::fabs(clip->At(clip->Size() - 1)), 1e-2f) << name;
        }
    }
}

TEST(Sounds, LoopsHaveNoSeam) {
    for (auto clip : {SoundBank::Synthesised(Sfx::StretchCreak), SoundBank::SynthesisedMusic()}) {
        ASSERT_FALSE(clip->Empty());
        // The jump from the last sample back to the first is no bigger than the clip's own steps.
        int largestStep = 0;
        for (size_t i = 1; i < clip->Size(); ++i)
            largestStep = std::max(largestStep, std::abs(clip->samples[i] - clip->samples[i - 1]));
        EXPECT_LE(std::abs(clip->samples.front() - clip->samples.back()), largestStep);
    }
    EXPECT_NEAR(SoundBank::SynthesisedMusic()->Seconds(), 16.0, 1e-3);  // eight bars at 120 a minute
}

// A wave handed over as a clip is rounded in its own memory: whatever its length (empty, shorter
// than a page, many pages, not a whole number of them), the clip holds what rounding a copy gives.
TEST(Sounds, AWaveBecomesTheClipItsCopyWouldMake) {
    for (size_t n : {size_t{0}, size_t{1}, size_t{3}, size_t{1024}, size_t{1025}, size_t{300001}}) {
        Platform::Synth::Wave wave;
        wave.sampleRate = 22050;
        wave.samples.resize(n);
        for (size_t i = 0; i < n; ++i)
            wave.samples[i] = i % 997 == 5 ? NAN : static_cast<float>(1.3 * std::sin(0.001 * static_cast<double>(i * i)));
        const Platform::SoundClip copy = Platform::SoundClip::FromFloats(wave.sampleRate, wave.samples);
        const Platform::SoundClip taken = std::move(wave).TakeClip();
        EXPECT_EQ(taken.sampleRate, 22050) << n;
        EXPECT_EQ(taken.samples, copy.samples) << n;
    }
}

TEST(Sounds, AreTheSameEveryTimeTheyAreMade) {
    for (Sfx sfx : {Sfx::GlassBreak, Sfx::BagBurst, Sfx::StretchCreak})
        EXPECT_EQ(Platform::SynthesiseSfx(sfx).samples, SoundBank::Synthesised(sfx)->samples)
            << TraitsOf(sfx).name;
}

TEST(Sounds, EverythingAtOnceOverTheMusicStaysBelowFullScale) {
    Platform::Mixer mixer(44100, 16, 5);
    for (Sfx sfx : Platform::AllSfx()) mixer.SetSound(sfx, SoundBank::Synthesised(sfx));
    mixer.SetMusic(SoundBank::SynthesisedMusic());
    mixer.PlayMusic();
    for (Sfx sfx : Platform::AllSfx()) mixer.Play(sfx, 1.0f);
    std::vector<float> out(44100 * 2);
    mixer.Mix(out.data(), static_cast<int>(out.size()), 1);
    float peak = 0.0f;
    for (float s : out) peak = std::max(peak, std::fabs(s));
    EXPECT_LT(peak, 1.0f);
    EXPECT_GT(peak, 0.3f);
}

}  // namespace

namespace {

// Energy between lo and hi Hz of n samples from `from` (Hann window, a plain DFT over just those
// bins: short windows, few bins, no FFT needed).
double BandEnergy(const std::vector<float>& s, size_t from, size_t n, double lo, double hi, int rate = 44100) {
    double total = 0.0;
    const double binHz = static_cast<double>(rate) / static_cast<double>(n);
    for (auto k = static_cast<size_t>(std::ceil(lo / binHz)); static_cast<double>(k) * binHz < hi && k < n / 2; ++k) {
        double re = 0.0, im = 0.0;
        for (size_t i = 0; i < n && from + i < s.size(); ++i) {
            const double w = 0.5 - 0.5 * std::cos(6.283185307179586 * static_cast<double>(i) / static_cast<double>(n));
            const double a = 6.283185307179586 * static_cast<double>(k * i) / static_cast<double>(n);
            re += w * s[from + i] * std::cos(a);
            im -= w * s[from + i] * std::sin(a);
        }
        total += re * re + im * im;
    }
    return total;
}

double Db(double ratio) { return 10.0 * std::log10(ratio); }

// The creak is a tone with its weight low in the range, not a hiss: next to nothing above 6 kHz
// and most of it in a few strong partials.
TEST(Sounds, TheCreakIsATone) {
    const std::vector<float> creak = SoundBank::Synthesised(Sfx::StretchCreak)->ToFloats();
    const size_t n = 4096;
    const double all = BandEnergy(creak, 0, n, 20.0, 20000.0);
    const double high = BandEnergy(creak, 0, n, 6000.0, 20000.0);
    const double body = BandEnergy(creak, 0, n, 150.0, 2500.0);
    EXPECT_LT(Db(high / all), -40.0);
    EXPECT_GT(body / all, 0.9);
    // Tonal: the 5 % strongest bins hold most of the energy (noise spreads it over all of them).
    std::vector<double> bins;
    const double binHz = 44100.0 / n;
    for (double f = 20.0; f < 6000.0; f += binHz) bins.push_back(BandEnergy(creak, 0, n, f, f + binHz));
    std::sort(bins.rbegin(), bins.rend());
    double top = 0.0, sum = 0.0;
    for (size_t i = 0; i < bins.size(); ++i) (i < bins.size() / 20 ? top : sum) += bins[i];
    EXPECT_GT(top / (top + sum), 0.8);
}

// A bump is heard over the music: in its first moments it lifts the mix well above the music
// alone, both in the middle of the range and in the slap band above the melody.
TEST(Sounds, ABumpStandsOutOfTheMusic) {
    auto mix = [](bool bump, size_t frames) {
        Platform::Mixer mixer(44100, 16, 5);
        for (Sfx sfx : Platform::AllSfx()) mixer.SetSound(sfx, SoundBank::Synthesised(sfx));
        mixer.SetMusic(SoundBank::SynthesisedMusic());
        mixer.PlayMusic();
        std::vector<float> out(frames), before(44100);
        // Into the music's first bar, on its kick (beat 3), where a thud used to vanish.
        mixer.Mix(before.data(), static_cast<int>(before.size()), 1);
        if (bump) mixer.Play(Sfx::Bump, 1.0f);
        mixer.Mix(out.data(), static_cast<int>(frames), 1);
        return out;
    };
    const size_t n = 4096;  // the first 93 ms of the bump
    const std::vector<float> music = mix(false, n), both = mix(true, n);
    struct Band {
        double lo, hi, atLeastDb;
    } bands[] = {{300.0, 1200.0, 12.0}, {2000.0, 4500.0, 70.0}};  // the slap band is all but empty in the music
    for (const Band& b : bands) {
        const double lift = Db(BandEnergy(both, 0, n, b.lo, b.hi) / BandEnergy(music, 0, n, b.lo, b.hi));
        EXPECT_GT(lift, b.atLeastDb) << b.lo << "–" << b.hi << " Hz";
    }
}

}  // namespace
