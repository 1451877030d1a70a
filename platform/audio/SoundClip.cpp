/*
 * Holds mono 16-bit sound and converts it to and from floats and WAV files. Loading goes from
 * SDL's decoded bytes through mono floats to Quantise, the one place where floats become stored
 * samples. Writing builds the whole file in memory, header first, and then saves it in one call.
 */
#include "platform/audio/SoundClip.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>

namespace Platform {

float SoundClip::Peak() const {
    int peak = 0;
    // Widened to int because the magnitude of -32768 does not fit in 16 bits.
    for (int16_t s : samples) peak = std::max(peak, std::abs(static_cast<int>(s)));
    return static_cast<float>(peak) / FullScale;
}

float SoundClip::Rms() const {
    // Avoids dividing by a zero sample count below.
    if (samples.empty()) return 0.0f;
    double sum = 0.0;
    for (int16_t s : samples) sum += static_cast<double>(s) * s;
    return static_cast<float>(std::sqrt(sum / static_cast<double>(samples.size())) / FullScale);
}

std::vector<float> SoundClip::ToFloats() const {
    std::vector<float> out(samples.size());
    for (size_t i = 0; i < samples.size(); ++i) out[i] = At(i);
    return out;
}

int16_t SoundClip::Quantise(float sample) {
    // NaN and infinities become silence, since clamp would let a NaN through and lround has no
    // usable result for it.
    const float s = std::isfinite(sample) ? std::clamp(sample, -1.0f, 1.0f) : 0.0f;
    return static_cast<int16_t>(std::lround(s * FullScale));
}

SoundClip SoundClip::FromFloats(int sampleRate, std::span<const float> in) {
    SoundClip clip;
    clip.sampleRate = sampleRate;
    clip.samples.resize(in.size());
    for (size_t i = 0; i < in.size(); ++i) clip.samples[i] = Quantise(in[i]);
    return clip;
}

bool SoundClip::LoadWav(const std::string& path, SoundClip& out, std::string* error) {
    auto fail = [&](const std::string& why) {
        if (error) *error = "cannot read sound file " + path + ": " + why;
        return false;
    };
    SDL_AudioSpec spec{};
    Uint8* data = nullptr;
    Uint32 length = 0;
    // SDL_LoadWAV works without the audio subsystem being initialised.
    if (!SDL_LoadWAV(path.c_str(), &spec, &data, &length)) return fail(SDL_GetError());
    struct Free {
        void operator()(Uint8* p) const { SDL_FreeWAV(p); }
    };
    // From here each return, failed or not, frees SDL's buffer.
    std::unique_ptr<Uint8, Free> owned(data);
    if (spec.channels < 1 || spec.freq <= 0) return fail("no audio in it");

    SDL_AudioCVT cvt;
    // Only the format and channel count change; the file's own rate is kept, as the mixer
    // resamples during playback.
    if (SDL_BuildAudioCVT(&cvt, spec.format, spec.channels, spec.freq, AUDIO_F32SYS, 1, spec.freq) < 0)
        return fail(SDL_GetError());
    // SDL converts in place, so the buffer must hold the largest intermediate stage, len_mult
    // times the input. 1,000 bytes of 16-bit mono, for instance, grow to 2,000 bytes as floats.
    std::vector<Uint8> buffer(static_cast<size_t>(length) * static_cast<size_t>(std::max(cvt.len_mult, 1)));
    std::memcpy(buffer.data(), owned.get(), length);
    cvt.len = static_cast<int>(length);
    cvt.buf = buffer.data();
    if (cvt.needed && SDL_ConvertAudio(&cvt) < 0) return fail(SDL_GetError());
    // With no conversion needed the data is already mono float, and its original length stands.
    size_t bytes = cvt.needed ? static_cast<size_t>(cvt.len_cvt) : length;
    size_t count = bytes / sizeof(float);
    if (count == 0) return fail("no samples in it");

    std::vector<float> mono(count);
    std::memcpy(mono.data(), buffer.data(), count * sizeof(float));
    // Assigned only once everything has succeeded, so a failed load leaves the caller's clip
    // untouched.
    out = FromFloats(spec.freq, mono);
    return true;
}

namespace {
void PutU32(std::string& s, uint32_t v) {
    // Lowest byte first, as WAV requires, whatever the machine's own byte order: 0x01020304 is
    // stored as 04 03 02 01.
    for (int i = 0; i < 4; ++i) s.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}
void PutU16(std::string& s, uint16_t v) {
    s.push_back(static_cast<char>(v & 0xFF));
    s.push_back(static_cast<char>(v >> 8));
}
}  // namespace

bool SoundClip::WriteWav(const std::string& path, std::string* error) const {
    const auto dataBytes = static_cast<uint32_t>(samples.size() * 2);
    std::string bytes;
    bytes.reserve(44 + dataBytes);
    bytes += "RIFF";
    // The RIFF size leaves out its own first 8 bytes: 100 samples give 200 data bytes, a size of
    // 236 and a file of 244.
    PutU32(bytes, 36 + dataBytes);
    bytes += "WAVEfmt ";
    PutU32(bytes, 16);
    PutU16(bytes, 1);  // PCM
    PutU16(bytes, 1);  // mono
    PutU32(bytes, static_cast<uint32_t>(sampleRate));
    // Bytes per second: one channel of 2 bytes per sample.
    PutU32(bytes, static_cast<uint32_t>(sampleRate) * 2);
    PutU16(bytes, 2);
    PutU16(bytes, 16);
    bytes += "data";
    PutU32(bytes, dataBytes);
    // The cast keeps the two's complement bits, so -2 becomes 0xFFFE and is written as FE FF.
    for (int16_t s : samples) PutU16(bytes, static_cast<uint16_t>(s));
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    if (!file || !file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()))) {
        if (error) *error = "cannot write sound file " + path;
        return false;
    }
    return true;
}

}  // namespace Platform
