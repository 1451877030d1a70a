// Replacement sound files: used when readable, reported and silent when broken.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/audio/SoundBank.h"
#include "platform/core/Log.h"
#include "tests/support/TestSupport.h"

namespace {

using Platform::Sfx;
using Platform::SoundBank;
using Platform::SoundClip;

SoundClip Tone() {
    SoundClip clip;
    clip.sampleRate = 22050;
    clip.samples.resize(2205);
    for (size_t i = 0; i < clip.samples.size(); ++i)
        clip.samples[i] = static_cast<float>(0.4 * std::sin(0.05 * static_cast<double>(i)));
    return clip;
}

TEST(SoundClip, WavRoundTripKeepsRateAndSamples) {
    TestSupport::TempDir dir;
    SoundClip tone = Tone();
    ASSERT_TRUE(tone.WriteWav(dir / "tone.wav"));
    SoundClip back;
    std::string error;
    ASSERT_TRUE(SoundClip::LoadWav(dir / "tone.wav", back, &error)) << error;
    EXPECT_EQ(back.sampleRate, tone.sampleRate);
    ASSERT_EQ(back.samples.size(), tone.samples.size());
    for (size_t i = 0; i < tone.samples.size(); ++i)
        EXPECT_NEAR(back.samples[i], tone.samples[i], 1.0f / 32767.0f);
}

TEST(SoundClip, UnreadableFilesSayWhichFile) {
    TestSupport::TempDir dir;
    for (std::string path : {dir / "missing.wav", TestSupport::FixturePath("audio/broken/Punch.wav")}) {
        SoundClip clip;
        std::string error;
        EXPECT_FALSE(SoundClip::LoadWav(path, clip, &error));
        EXPECT_EQ(error.rfind("cannot read sound file " + path + ": ", 0), 0u) << error;
        EXPECT_TRUE(clip.samples.empty());
    }
}

TEST(SoundBank, AReadableReplacementTakesThePlaceOfTheSynthesisedSound) {
    TestSupport::TempDir dir;
    ASSERT_TRUE(Tone().WriteWav(dir / "Coin.wav"));
    Platform::LogCapture log;
    SoundBank bank = SoundBank::Load(dir.Path().string());
    EXPECT_TRUE(log.Errors().empty());
    ASSERT_TRUE(bank.effects[static_cast<size_t>(Sfx::Coin)]);
    EXPECT_EQ(bank.effects[static_cast<size_t>(Sfx::Coin)]->samples.size(), Tone().samples.size());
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
    EXPECT_FALSE(bank.effects[static_cast<size_t>(Sfx::Punch)]);
    for (Sfx sfx : Platform::AllSfx())
        if (sfx != Sfx::Punch) {
            EXPECT_TRUE(bank.effects[static_cast<size_t>(sfx)]) << Platform::TraitsOf(sfx).name;
        }
}

}  // namespace
