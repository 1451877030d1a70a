// punchrun_synth: writes every synthesised sound as a WAV file, for listening and for checking
// levels (e.g. `sox Punch.wav -n stat`), and prints each one's peak and RMS.
//
//     punchrun_synth <folder>
#include <cmath>
#include <cstdio>
#include <string>

#include "platform/audio/SoundBank.h"
#include "platform/io/Files.h"

namespace {

double Decibels(float v) {
    return v > 0.0f ? 20.0 * std::log10(v) : -120.0;
}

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
    for (Platform::Sfx sfx : Platform::AllSfx())
        ok &= Write(*Platform::SoundBank::Synthesised(sfx), folder, Platform::TraitsOf(sfx).name);
    ok &= Write(*Platform::SoundBank::SynthesisedMusic(), folder, "Music");
    return ok ? 0 : 1;
}
