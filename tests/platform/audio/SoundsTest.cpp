// The synthesised sounds: present, clean at the edges, below full scale even when mixed all at
// once over the music, and the same every time they are made.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "platform/audio/Mixer.h"
#include "platform/audio/SoundBank.h"
#include "platform/audio/SoundRecipes.h"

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
        EXPECT_TRUE(std::all_of(clip->samples.begin(), clip->samples.end(), [](float s) {
            return std::isfinite(s);
        })) << name;
        EXPECT_GT(clip->Peak(), 0.5f) << name;
        EXPECT_LT(clip->Peak(), 0.9f) << name;
        EXPECT_GT(clip->Rms(), 0.02f) << name;
        if (!TraitsOf(sfx).held) {
            // A one-shot starts and ends at rest: no click when it starts or ends.
            EXPECT_LT(std::fabs(clip->samples.front()), 1e-3f) << name;
            EXPECT_LT(std::fabs(clip->samples.back()), 1e-2f) << name;
        }
    }
}

TEST(Sounds, LoopsHaveNoSeam) {
    for (auto clip : {SoundBank::Synthesised(Sfx::StretchCreak), SoundBank::SynthesisedMusic()}) {
        ASSERT_FALSE(clip->samples.empty());
        // The jump from the last sample back to the first is no bigger than the clip's own steps.
        float largestStep = 0.0f;
        for (size_t i = 1; i < clip->samples.size(); ++i)
            largestStep = std::max(largestStep, std::fabs(clip->samples[i] - clip->samples[i - 1]));
        EXPECT_LE(std::fabs(clip->samples.front() - clip->samples.back()), largestStep);
    }
    EXPECT_NEAR(SoundBank::SynthesisedMusic()->Seconds(), 16.0, 1e-3);  // eight bars at 120 a minute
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
