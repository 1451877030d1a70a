// punchrun_synth: writes every synthesised sound as a WAV file, for listening and for checking
// levels (e.g. `sox Punch.wav -n stat`), and prints each one's peak and RMS. Demo.wav is a level
// played through the mixer, music and all, to judge the balance of the whole.
//
//     punchrun_synth <folder>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/audio/Mixer.h"
#include "platform/audio/SoundBank.h"
#include "platform/io/Files.h"

namespace {

// Full scale 1.0 gives 0 dB and 0.5 about -6.0 dB. Zero has no finite logarithm, so silence is
// reported as a floor of -120 dB.
double Decibels(float v) {
    return v > 0.0f ? 20.0 * std::log10(v) : -120.0;
}

// The statistics are printed only once the file is written; a failure goes to stderr and returns
// false, leaving the caller free to go on with the next clip.
bool Write(const Platform::SoundClip& clip, const std::string& folder, std::string_view name) {
    std::string path = Platform::Files::Join(folder, std::string(name) + ".wav");
    std::string error;
    if (!clip.WriteWav(path, &error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return false;
    }
    std::printf("%-14s %6.2f s  peak %.3f (%6.1f dB)  rms %.3f (%6.1f dB)\n", std::string(name).c_str(),
                clip.Seconds(), clip.Peak(), Decibels(clip.Peak()), clip.Rms(), Decibels(clip.Rms()));
    return true;
}

// A level as the mixer hears it, frame by frame at 60 frames a second.
Platform::SoundClip Demo() {
    using Platform::Sfx;
    constexpr int Rate = 44100;
    // 44100 / 60 is exactly 735, so no fraction is lost and 60 frames make exactly one second.
    constexpr int FrameSamples = Rate / 60;
    Platform::Mixer mixer(Rate, 16, 1);
    for (Sfx sfx : Platform::AllSfx()) mixer.SetSound(sfx, Platform::SoundBank::Synthesised(sfx));
    mixer.SetMusic(Platform::SoundBank::SynthesisedMusic());

    std::vector<float> out;
    int frame = 0;
    // Calls each before mixing, so a sound started for a frame reaches the mixer before that
    // frame's samples are rendered. Nothing else appends to out, so the demo's time advances only
    // through wait and stretch.
    auto run = [&](int frames, auto&& each) {
        for (int i = 0; i < frames; ++i, ++frame) {
            each(i);
            std::vector<float> block(FrameSamples);
            mixer.Mix(block.data(), FrameSamples, 1);
            mixer.EndFrame();
            out.insert(out.end(), block.begin(), block.end());
        }
    };
    auto wait = [&](int frames) { run(frames, [](int) {}); };
    // Calls Play every frame with a value rising from 0 to just under 1: stretch(50) passes 0,
    // 0.02 and so on up to 0.98.
    auto stretch = [&](int frames) {
        run(frames, [&](int i) {
            mixer.Play(Sfx::StretchCreak, static_cast<float>(i) / static_cast<float>(frames));
        });
    };
    // Takes no time itself: calls with no wait between them, like EnemyHit and Multiplier below,
    // fall in the same frame.
    auto once = [&](Sfx sfx, int step = 0) { mixer.Play(sfx, 1.0f, step); };

    mixer.PlayMusic();
    wait(60);
    stretch(50);
    once(Sfx::Punch);
    wait(12);
    once(Sfx::EnemyHit);
    wait(30);
    for (int c = 0; c < 3; ++c) {
        once(Sfx::Coin);
        wait(9);
    }
    stretch(35);
    once(Sfx::Punch);
    wait(10);
    once(Sfx::BagBurst);
    wait(20);
    once(Sfx::GlassBreak);
    wait(25);
    for (int c = 0; c < 5; ++c) {
        once(Sfx::Coin);
        wait(7);
    }
    once(Sfx::Bump);
    wait(60);
    once(Sfx::Finish);
    wait(50);
    stretch(70);
    once(Sfx::Punch);
    wait(10);
    for (int e = 0; e < 4; ++e) {
        once(Sfx::EnemyHit);
        once(Sfx::Multiplier, e);
        wait(14);
    }
    wait(30);
    once(Sfx::WinJingle);
    wait(20);
    for (int c = 0; c < 16; ++c) {
        once(Sfx::BonusCoin);
        wait(4);
    }
    // Leaves two seconds after the last coin's wait; the whole script runs 784 frames, about 13.1
    // seconds.
    wait(120);
    return Platform::SoundClip::FromFloats(Rate, out);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: punchrun_synth <folder>\n");
        return 2;
    }
    std::string folder = argv[1];
    if (!Platform::Files::CreateDirectories(folder)) {
        std::fprintf(stderr, "cannot create %s\n", folder.c_str());
        return 1;
    }
    bool ok = true;
    // &= does not short-circuit, so every clip is attempted even after a failure, and one failure
    // is enough for exit code 1.
    for (Platform::Sfx sfx : Platform::AllSfx())
        ok &= Write(*Platform::SoundBank::Synthesised(sfx), folder, Platform::TraitsOf(sfx).name);
    ok &= Write(*Platform::SoundBank::SynthesisedMusic(), folder, "Music");
    ok &= Write(Demo(), folder, "Demo");
    return ok ? 0 : 1;
}
