// The software mixer, driven directly: no device, exact sample values.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <set>
#include <vector>

#include "platform/audio/Mixer.h"

namespace {

using Platform::Mixer;
using Platform::Sfx;
using Platform::SoundClip;
using Platform::TraitsOf;

// Frames a second for the mixers here, so lengths read as time: Rate / 10 is a tenth of a second
// and Rate / 60 is 800 frames, one game frame.
constexpr int Rate = 48000;

// A flat signal makes the output predictable: away from fades each frame is the kept value times
// the gains, whatever the pitch, and the length only sets how long the voice lives.
std::shared_ptr<const SoundClip> Constant(float value, int samples) {
    return std::make_shared<SoundClip>(
        SoundClip::FromFloats(Rate, std::vector<float>(static_cast<size_t>(samples), value)));
}

// What a clip made of `value` holds: clips keep 16-bit samples, so 0.1 is kept as 3277 / 32767.
float Kept(float value) {
    // 3277 / 32767 is about 0.100009. That error is larger than the 1e-6 some tests allow, so
    // their expected values go through the same rounding.
    return SoundClip::FromFloats(Rate, std::vector<float>{value}).At(0);
}

// A sine at half of full scale that starts at zero; the long constant is two pi. With a whole
// number of cycles, such as 300 Hz for 0.1 s, its end joins its start without a jump.
std::shared_ptr<const SoundClip> SineClip(double hz, double seconds, int rate = Rate) {
    std::vector<float> wave(static_cast<size_t>(seconds * rate));
    for (size_t i = 0; i < wave.size(); ++i)
        wave[i] = static_cast<float>(0.5 * std::sin(6.283185307179586 * hz * static_cast<double>(i) / rate));
    return std::make_shared<SoundClip>(SoundClip::FromFloats(rate, wave));
}

// Starts from -2, outside the range of audio, so a sample the mixer failed to write shows up. Each
// call also moves the mixer on by that many frames, which is why some tests render and drop the
// result to let time pass.
std::vector<float> Render(Mixer& mixer, int frames, int channels = 1) {
    std::vector<float> out(static_cast<size_t>(frames * channels), -2.0f);
    mixer.Mix(out.data(), frames, channels);
    return out;
}

float Peak(const std::vector<float>& v) {
    float p = 0.0f;
    for (float s : v) p = std::max(p, std::fabs(s));
    return p;
}

// Counts steps from below zero to zero or above, one for each cycle of a sine. The zero at the
// very start has nothing before it and is not counted, so results may be off by one and the tests
// allow for that.
int UpwardCrossings(const std::vector<float>& v) {
    int n = 0;
    for (size_t i = 1; i < v.size(); ++i)
        if (v[i - 1] < 0.0f && v[i] >= 0.0f) ++n;
    return n;
}

// Frames until the last voice has ended, mixing in small blocks.
int FramesUntilQuiet(Mixer& mixer, int limit = Rate * 10) {
    // The count goes up in blocks of 16, so it can exceed the true length by up to 15 frames. A
    // voice that never ends stops the loop at the limit, and the large result fails the caller's
    // check.
    int frames = 0;
    std::vector<float> block(16);
    while (mixer.Voices() > 0 && frames < limit) {
        mixer.Mix(block.data(), 16, 1);
        frames += 16;
    }
    return frames;
}

TEST(Mixer, IsExactlySilentWithNothingPlayingAndFillsEveryChannel) {
    Mixer mixer(Rate, 8, 1);
    // Setting a clip must not start it; the first render comes before the play.
    mixer.SetSound(Sfx::EnemyHit, Constant(0.25f, Rate));
    auto quiet = Render(mixer, 512, 2);
    EXPECT_TRUE(std::all_of(quiet.begin(), quiet.end(), [](float s) { return s == 0.0f; }));

    mixer.Play(Sfx::EnemyHit);
    auto loud = Render(mixer, 64, 2);
    for (int f = 0; f < 64; ++f) {
        // Samples are interleaved: frame f has its left value at 2f and its right one at 2f + 1.
        EXPECT_FLOAT_EQ(loud[2 * f], Kept(0.25f) * TraitsOf(Sfx::EnemyHit).gain);
        EXPECT_EQ(loud[2 * f], loud[2 * f + 1]);
    }
}

TEST(Mixer, OverlappingEffectsAddUpAndIntensityScalesLoudness) {
    Mixer mixer(Rate, 8, 1);
    mixer.SetSound(Sfx::EnemyHit, Constant(0.1f, Rate));
    mixer.SetSound(Sfx::Bump, Constant(0.05f, Rate));
    mixer.Play(Sfx::EnemyHit);
    mixer.Play(Sfx::EnemyHit, 0.5f);
    mixer.Play(Sfx::Bump);
    auto out = Render(mixer, 32);
    // The hit counts 1.5 times: once at full intensity and once at 0.5.
    const float expected = Kept(0.1f) * TraitsOf(Sfx::EnemyHit).gain * 1.5f + Kept(0.05f) * TraitsOf(Sfx::Bump).gain;
    for (float s : out) EXPECT_NEAR(s, expected, 1e-6f);
    // The clips last a second and only 32 frames were mixed, so none has ended.
    EXPECT_EQ(mixer.Voices(), 3);
}

TEST(Mixer, LoudPileUpsAreLimitedBelowFullScale) {
    Mixer mixer(Rate, 16, 1);
    // Up to 16 voices at 0.95, a sum of 15.2 before the gains, which is far beyond full scale.
    for (Sfx sfx : {Sfx::EnemyHit, Sfx::BagBurst, Sfx::GlassBreak, Sfx::Bump}) {
        mixer.SetSound(sfx, Constant(0.95f, Rate));
        for (int i = 0; i < 4; ++i) mixer.Play(sfx);
    }
    auto out = Render(mixer, 256);
    EXPECT_LT(Peak(out), 1.0f);
    EXPECT_GT(Peak(out), 0.95f);  // limited, not attenuated into nothing
}

// One set of plays against a voice limit. The counted effect is checked apart from the total,
// since the total alone would not show which voice gave way.
struct LimitCase {
    const char* what;
    int maxVoices;
    std::vector<Sfx> plays;
    Sfx counted;
    int expectedOfCounted;
    int expectedTotal;
};

class MixerLimits : public testing::TestWithParam<LimitCase> {};

TEST_P(MixerLimits, TheOldestVoiceGivesWay) {
    const LimitCase& c = GetParam();
    Mixer mixer(Rate, c.maxVoices, 3);
    // Each clip lasts two seconds, so a voice missing after the tenth of a second below was pushed
    // out and did not simply end.
    for (Sfx sfx : Platform::AllSfx()) mixer.SetSound(sfx, Constant(0.01f, Rate * 2));
    for (Sfx sfx : c.plays) mixer.Play(sfx);
    Render(mixer, Rate / 10);  // long enough for the give-way fades, short of the clips' end
    EXPECT_EQ(mixer.VoicesOf(c.counted), c.expectedOfCounted) << c.what;
    EXPECT_EQ(mixer.Voices(), c.expectedTotal) << c.what;
}

// In the second case five plays share three voices, so the two oldest go and Punch, played first,
// counts 0. In the third the limit is two: EnemyHit goes, and Bump, played last, is still there.
INSTANTIATE_TEST_SUITE_P(
    Cases, MixerLimits,
    testing::Values(
        LimitCase{"a stream of coins keeps the effect's own limit", 16, std::vector<Sfx>(10, Sfx::Coin),
                  Sfx::Coin, TraitsOf(Sfx::Coin).maxInstances, TraitsOf(Sfx::Coin).maxInstances},
        LimitCase{"the whole mix keeps the voice limit",
                  3,
                  {Sfx::Punch, Sfx::EnemyHit, Sfx::BagBurst, Sfx::GlassBreak, Sfx::Bump},
                  Sfx::Punch,
                  0,
                  3},
        LimitCase{
            "the newest survives a full mix", 2, {Sfx::EnemyHit, Sfx::BagBurst, Sfx::Bump}, Sfx::Bump, 1, 2}),
    [](const auto& info) { return "Case" + std::to_string(info.index); });

TEST(Mixer, PitchVariesSlightlyPerPlayAndRepeatsWithTheSeed) {
    const int length = Rate / 5;
    auto lengths = [&](int32_t seed) {
        Mixer mixer(Rate, 8, seed);
        mixer.SetSound(Sfx::EnemyHit, Constant(0.1f, length));
        std::vector<int> frames;
        for (int i = 0; i < 8; ++i) {
            // Each play runs out before the next one starts, so the count is the length of a
            // single voice.
            mixer.Play(Sfx::EnemyHit);
            frames.push_back(FramesUntilQuiet(mixer));
        }
        return frames;
    };
    const auto first = lengths(42);
    EXPECT_EQ(first, lengths(42));
    // At least two different lengths among the eight, or the pitch would not vary at all.
    EXPECT_GT(std::set<int>(first.begin(), first.end()).size(), 1u);
    const double spread = TraitsOf(Sfx::EnemyHit).pitchSpread;
    for (int frames : first) {
        // A higher pitch reads the clip faster and ends sooner, so length stands in for pitch.
        // With a spread of 0.05, for example, 9600 frames would last from 9142 to 10105; the 16
        // covers the block size of the count.
        EXPECT_GE(frames, static_cast<int>(length / (1.0 + spread)) - 16);
        EXPECT_LE(frames, static_cast<int>(length / (1.0 - spread)) + 16);
    }
}

TEST(Mixer, StepsClimbTheMajorScale) {
    // Finish has no random spread, so its pitch is exactly the step's.
    struct Case {
        int step;
        double ratio;
    };
    // Steps count notes of the scale, not semitones: step 2 is 4 semitones up, step 4 is 7, and
    // step 7 is the octave.
    for (Case c :
         {Case{0, 1.0}, Case{2, std::pow(2.0, 4 / 12.0)}, Case{4, std::pow(2.0, 7 / 12.0)}, Case{7, 2.0}}) {
        Mixer mixer(Rate, 8, 1);
        mixer.SetSound(Sfx::Finish, SineClip(500.0, 1.0));
        mixer.Play(Sfx::Finish, 1.0f, c.step);
        auto out = Render(mixer, Rate / 4);
        // A quarter second of 500 Hz has 125 cycles, so step 4 gives about 187 and step 7 gives
        // 250. Even at double speed the one-second clip outlasts the render.
        EXPECT_NEAR(UpwardCrossings(out), 125 * c.ratio, 2.0) << "step " << c.step;
    }
}

TEST(Mixer, HeldCreakRisesWithTheStretchAndStopsTheFrameAfterTheLastPlay) {
    Mixer mixer(Rate, 8, 1);
    mixer.SetSound(Sfx::StretchCreak, SineClip(400.0, 0.5));
    // Plays at a fixed stretch for six frames, then measures a tenth of a second. The closing
    // EndFrame follows a Play, so the voice is still held when the next call begins.
    auto crossingsAt = [&](float stretch) {
        for (int frame = 0; frame < 6; ++frame) {  // let pitch and gain settle
            mixer.Play(Sfx::StretchCreak, stretch);
            Render(mixer, Rate / 60);
            mixer.EndFrame();
        }
        mixer.Play(Sfx::StretchCreak, stretch);
        auto out = Render(mixer, Rate / 10);
        mixer.EndFrame();
        return std::make_pair(UpwardCrossings(out), Peak(out));
    };
    auto [lowCrossings, lowPeak] = crossingsAt(0.0f);
    auto [highCrossings, highPeak] = crossingsAt(1.0f);
    EXPECT_EQ(mixer.VoicesOf(Sfx::StretchCreak), 1);  // one voice, refreshed, never restarted
    // Full stretch sounds about an octave above none: twice the crossings in the same time.
    EXPECT_NEAR(static_cast<double>(highCrossings) / lowCrossings, 2.0, 0.15);
    EXPECT_GT(highPeak, 2.0f * lowPeak);

    // No Play came since the last EndFrame, and that is what releases the voice.
    mixer.EndFrame();  // a frame without Play
    EXPECT_LT(FramesUntilQuiet(mixer), Rate);
    EXPECT_EQ(mixer.VoicesOf(Sfx::StretchCreak), 0);
}

TEST(Mixer, HeldSoundStopsByItselfWhenNoFramesAreReported) {
    Mixer mixer(Rate, 8, 1);
    mixer.SetSound(Sfx::StretchCreak, SineClip(400.0, 0.5));
    mixer.Play(Sfx::StretchCreak, 0.5f);
    // EndFrame is never called here, so the mixer has to end the voice from mixed time alone. One
    // that held on would reach the limit of ten seconds.
    EXPECT_LT(FramesUntilQuiet(mixer), 2 * Rate);
}

TEST(Mixer, MuteSilencesEffectsAndKeepsTheMusicsPlace) {
    Mixer mixer(Rate, 8, 1);
    mixer.SetSound(Sfx::Coin, Constant(0.2f, Rate));
    // A third of a second, shorter than the renders below, so the music has to loop to be heard
    // throughout.
    mixer.SetMusic(Constant(0.3f, Rate / 3));
    mixer.PlayMusic();
    mixer.Play(Sfx::Coin);
    EXPECT_GT(Peak(Render(mixer, Rate / 2)), 0.1f);

    mixer.SetMuted(true);
    Render(mixer, Rate / 20);  // the ramp down
    // Played while muted, this coin must leave no voice that could be heard once the sound is
    // back.
    mixer.Play(Sfx::Coin);
    auto muted = Render(mixer, Rate / 2);
    EXPECT_EQ(Peak(muted), 0.0f);
    EXPECT_EQ(mixer.Voices(), 0);
    // Muting is not stopping: the music still counts as playing, though the output is exactly
    // zero.
    EXPECT_TRUE(mixer.MusicPlaying());

    mixer.SetMuted(false);
    Render(mixer, Rate / 20);
    auto back = Render(mixer, Rate / 10);
    for (float s : back) EXPECT_NEAR(s, 0.3f * Mixer::MusicLevel, 0.01f);  // the music alone, at its level
}

TEST(Mixer, MusicLoopsUntilStoppedThenFadesToSilence) {
    Mixer mixer(Rate, 8, 1);
    mixer.SetMusic(SineClip(300.0, 0.1));
    mixer.PlayMusic();
    // The first second is dropped, so a ramp at the start cannot disturb the count.
    Render(mixer, Rate);
    auto looping = Render(mixer, Rate);  // ten times the clip
    // The clip holds 30 whole cycles and its ends meet, so ten rounds give 300 crossings and the
    // joins add none.
    EXPECT_NEAR(UpwardCrossings(looping), 300, 2);
    mixer.StopMusic();
    Render(mixer, 2 * Rate);
    // Exactly zero, not just quiet: after two seconds the fade must have finished.
    EXPECT_EQ(Peak(Render(mixer, Rate / 10)), 0.0f);
    EXPECT_FALSE(mixer.MusicPlaying());
}

TEST(Mixer, ClipsOfAnotherRateKeepTheirPitch) {
    Mixer mixer(Rate, 8, 1);
    mixer.SetSound(Sfx::Finish, SineClip(441.0, 1.0, 22050));
    mixer.Play(Sfx::Finish);
    // Half a second of 441 Hz is 220.5 cycles. Read sample for sample at 48000, the clip would
    // sound at 960 Hz and give about 480.
    EXPECT_NEAR(UpwardCrossings(Render(mixer, Rate / 2)), 220, 2);
}

TEST(Mixer, StopFadesOutOnlyThatEffect) {
    Mixer mixer(Rate, 8, 1);
    mixer.SetSound(Sfx::WinJingle, Constant(0.2f, Rate * 4));
    mixer.SetSound(Sfx::Coin, Constant(0.1f, Rate * 4));
    mixer.Play(Sfx::WinJingle);
    mixer.Play(Sfx::Coin);
    mixer.Stop(Sfx::WinJingle);
    auto fade = Render(mixer, Rate / 10);
    EXPECT_EQ(mixer.VoicesOf(Sfx::WinJingle), 0);
    EXPECT_EQ(mixer.VoicesOf(Sfx::Coin), 1);
    // A fade, not a cut: the first frame still carries more than half of the jingle.
    EXPECT_GT(fade.front(), 0.1f * TraitsOf(Sfx::Coin).gain + 0.1f * TraitsOf(Sfx::WinJingle).gain);
    // By the last frame the fade is over and the coin alone is left, at its unchanged level.
    EXPECT_FLOAT_EQ(fade.back(), Kept(0.1f) * TraitsOf(Sfx::Coin).gain);
}

// A null clip, one without samples and an effect that was never given a clip are treated alike:
// Play starts no voice and the output stays at zero.
TEST(Mixer, SilentOrMissingClipsPlayNothing) {
    Mixer mixer(Rate, 8, 1);
    mixer.SetSound(Sfx::Punch, nullptr);
    mixer.SetSound(Sfx::Bump, std::make_shared<SoundClip>());
    mixer.Play(Sfx::Punch);
    mixer.Play(Sfx::Bump);
    mixer.Play(Sfx::GlassBreak);  // never set
    EXPECT_EQ(mixer.Voices(), 0);
    EXPECT_EQ(Peak(Render(mixer, 256)), 0.0f);
}

}  // namespace
