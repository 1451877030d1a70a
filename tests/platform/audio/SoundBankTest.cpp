// Replacement sound files: used when readable, reported and silent when broken.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "platform/audio/SoundBank.h"
#include "platform/core/Log.h"
#include "tests/support/TestSupport.h"

namespace {

using Platform::Sfx;
using Platform::SoundBank;
using Platform::SoundClip;

// A tenth of a second (2205 samples at 22050 Hz), peaking near 0.4 so nothing is clipped. Each
// call computes the same wave, so a test can write one copy and compare the result with another.
SoundClip Tone() {
    std::vector<float> wave(2205);
    for (size_t i = 0; i < wave.size(); ++i) wave[i] = static_cast<float>(0.4 * std::sin(0.05 * static_cast<double>(i)));
    return SoundClip::FromFloats(22050, wave);
}

// Clips keep 16-bit samples: floats are rounded to the nearest step, what lies beyond full scale
// is clipped rather than wrapped, and anything not finite becomes silence rather than noise.
TEST(SoundClip, FloatsAreRoundedClippedAndCleaned) {
    constexpr float Inf = std::numeric_limits<float>::infinity();
    // Scaling is by 32767 on both sides, so -1 keeps -32767 and not -32768. Halves go away from
    // zero: 0.5 × 32767 = 16383.5 becomes 16384, and -0.5 becomes -16384. An infinity goes to 0,
    // unlike 2.0, which is held at the limit.
    const struct {
        float in;
        int16_t kept;
    } cases[] = {
        {0.0f, 0},          {1.0f, 32767},         {-1.0f, -32767},        {0.5f, 16384},
        {-0.5f, -16384},    {1.0f / 32767, 1},     {0.4f / 32767, 0},      {0.6f / 32767, 1},
        {2.0f, 32767},      {-3.0f, -32767},       {Inf, 0},               {-Inf, 0},
        {std::numeric_limits<float>::quiet_NaN(), 0},
    };
    for (const auto& c : cases) {
        const SoundClip clip = SoundClip::FromFloats(8000, std::vector<float>{c.in});
        ASSERT_EQ(clip.Size(), 1u);
        EXPECT_EQ(clip.samples[0], c.kept) << c.in;
        // Reading back divides by the same 32767; the tolerance covers float rounding only.
        EXPECT_NEAR(clip.At(0), c.kept / 32767.0f, 1e-7f) << c.in;
    }
    // Peak and loudness read the kept samples at full scale 1.
    const SoundClip square = SoundClip::FromFloats(8000, std::vector<float>{0.5f, -0.5f, 0.5f, -0.5f});
    // 0.5 is kept as 16384, which reads back as about 0.500015, hence the tolerance. In a square
    // wave every sample has the same size, so peak and loudness agree.
    EXPECT_NEAR(square.Peak(), 0.5f, 1e-4f);
    EXPECT_NEAR(square.Rms(), 0.5f, 1e-4f);
    EXPECT_EQ(square.ToFloats(), (std::vector<float>{square.At(0), square.At(1), square.At(2), square.At(3)}));
}

TEST(SoundClip, WavRoundTripKeepsRateAndSamples) {
    TestSupport::TempDir dir;
    SoundClip tone = Tone();
    ASSERT_TRUE(tone.WriteWav(dir / "tone.wav"));
    SoundClip back;
    std::string error;
    ASSERT_TRUE(SoundClip::LoadWav(dir / "tone.wav", back, &error)) << error;
    EXPECT_EQ(back.sampleRate, tone.sampleRate);
    // The file holds what the clip holds, sample for sample.
    EXPECT_EQ(back.samples, tone.samples);
}

TEST(SoundClip, UnreadableFilesSayWhichFile) {
    TestSupport::TempDir dir;
    // Two ways to fail: no file at all, and a file that is there but does not load.
    for (std::string path : {dir / "missing.wav", TestSupport::FixturePath("audio/broken/Punch.wav")}) {
        SoundClip clip;
        std::string error;
        EXPECT_FALSE(SoundClip::LoadWav(path, clip, &error));
        // Searching backwards from position 0 can match only at the very start, so this checks
        // that the message begins with the path and leaves the reason after it free.
        EXPECT_EQ(error.rfind("cannot read sound file " + path + ": ", 0), 0u) << error;
        EXPECT_TRUE(clip.samples.empty());
    }
}

TEST(SoundBank, AReadableReplacementTakesThePlaceOfTheSynthesisedSound) {
    TestSupport::TempDir dir;
    ASSERT_TRUE(Tone().WriteWav(dir / "Coin.wav"));
    // The capture has to exist before the bank loads, or errors logged during loading would be
    // missed.
    Platform::LogCapture log;
    SoundBank bank = SoundBank::Load(dir.Path().string());
    EXPECT_TRUE(log.Errors().empty());
    // Stops the test here if the slot is empty, since the next line dereferences it.
    ASSERT_TRUE(bank.effects[static_cast<size_t>(Sfx::Coin)]);
    EXPECT_EQ(bank.effects[static_cast<size_t>(Sfx::Coin)]->samples.size(), Tone().samples.size());
    // No Punch.wav was written to the folder, so Punch falls back to its synthesised sound without
    // an error; the music does the same.
    EXPECT_EQ(bank.effects[static_cast<size_t>(Sfx::Punch)], SoundBank::Synthesised(Sfx::Punch));
    EXPECT_EQ(SoundBank::LoadMusic(dir.Path().string()), SoundBank::SynthesisedMusic());
}

TEST(SoundBank, ABrokenReplacementIsReportedOnceAndLeavesOnlyThatSoundSilent) {
    const std::string folder = TestSupport::FixturePath("audio/broken");
    Platform::LogCapture log;
    SoundBank bank = SoundBank::Load(folder);
    auto errors = log.Errors();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find(folder + "/Punch.wav"), std::string::npos) << errors[0];
    EXPECT_NE(errors[0].find("Punch stays silent"), std::string::npos) << errors[0];
    // A broken file leaves the slot empty instead of falling back to the synthesised sound, which
    // is what a missing file gets.
    EXPECT_FALSE(bank.effects[static_cast<size_t>(Sfx::Punch)]);
    for (Sfx sfx : Platform::AllSfx())
        if (sfx != Sfx::Punch) {
            EXPECT_TRUE(bank.effects[static_cast<size_t>(sfx)]) << Platform::TraitsOf(sfx).name;
        }
}

}  // namespace
