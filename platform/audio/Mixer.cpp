#include "platform/audio/Mixer.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace Platform {

namespace {

constexpr double HeldFade = 0.08;      // a held sound dies away this fast when let go
constexpr double GiveWayFade = 0.006;  // a voice that gives way to a newer one
constexpr double HeldFollow = 0.03;    // pitch and gain of a held sound follow the intensity
constexpr double MasterRamp = 0.008;   // mute and unmute
constexpr double MusicFade = 0.4;      // music stop and start
constexpr double HeldTimeout = 0.25;   // no frames reported: a held sound stops by itself
constexpr float Inaudible = 1e-4f;     // -80 dB: a fading voice is gone

// Pitch ratio of `step` notes up the major scale.
double ScaleStep(int step) {
    static constexpr int Degrees[7] = {0, 2, 4, 5, 7, 9, 11};
    step = std::clamp(step, 0, 21);
    int semitones = 12 * (step / 7) + Degrees[step % 7];
    return std::pow(2.0, semitones / 12.0);
}

// Linear up to the knee, then bends smoothly towards a ceiling just under full scale (a float
// tanh reaches 1 exactly for large inputs, so the ceiling is set below it).
float Limit(float x) {
    constexpr float Knee = 0.8f;
    constexpr float Ceiling = 0.99f;
    float a = std::fabs(x);
    if (a <= Knee) return x;
    float bent = Knee + (Ceiling - Knee) * std::tanh((a - Knee) / (Ceiling - Knee));
    return std::copysign(bent, x);
}

float Lerp(const SoundClip& clip, double position) {
    const auto n = clip.Size();
    auto i = static_cast<size_t>(position);
    if (i >= n) return 0.0f;
    auto f = static_cast<float>(position - static_cast<double>(i));
    float a = clip.At(i);
    float b = i + 1 < n ? clip.At(i + 1) : 0.0f;
    return a + (b - a) * f;
}

float LerpLooped(const SoundClip& clip, double position) {
    const auto n = clip.Size();
    auto i = static_cast<size_t>(position) % n;
    auto f = static_cast<float>(position - std::floor(position));
    float a = clip.At(i);
    float b = clip.At((i + 1) % n);
    return a + (b - a) * f;
}

}  // namespace

Mixer::Mixer(int outputRate, int maxVoices, int32_t seed)
    : _outputRate(outputRate), _maxVoices(maxVoices), _random(seed) {
    if (outputRate <= 0) throw std::invalid_argument("output rate must be positive");
    if (maxVoices <= 0) throw std::invalid_argument("voice limit must be positive");
}

void Mixer::SetOutputRate(int outputRate) {
    if (outputRate <= 0) throw std::invalid_argument("output rate must be positive");
    std::lock_guard lock(_mutex);
    _outputRate = outputRate;
}

int Mixer::OutputRate() const {
    std::lock_guard lock(_mutex);
    return _outputRate;
}

void Mixer::SetSound(Sfx sfx, std::shared_ptr<const SoundClip> clip) {
    std::lock_guard lock(_mutex);
    _sounds.at(static_cast<size_t>(sfx)) = std::move(clip);
}

void Mixer::SetMusic(std::shared_ptr<const SoundClip> clip) {
    std::lock_guard lock(_mutex);
    _music = std::move(clip);
    _musicPosition = 0.0;
    _musicGain = 0.0f;  // a clip arriving while the music is on fades in rather than clicks
}

double Mixer::BaseStep(const SoundClip& clip) const {
    return static_cast<double>(clip.sampleRate) / static_cast<double>(_outputRate);
}

float Mixer::Smoothing(double seconds) const {
    return static_cast<float>(1.0 - std::exp(-1.0 / (seconds * _outputRate)));
}

void Mixer::Release(Voice& voice, double seconds) {
    if (voice.releasing) return;
    voice.releasing = true;
    voice.targetGain = 0.0f;
    voice.smoothing = Smoothing(seconds);
}

void Mixer::MakeRoom(Sfx sfx) {
    auto oldest = [&](bool sameOnly) -> Voice* {
        Voice* found = nullptr;
        for (Voice& v : _voices)
            if (!v.releasing && (!sameOnly || v.sfx == sfx) && (!found || v.serial < found->serial))
                found = &v;
        return found;
    };
    int same = 0, live = 0;
    for (const Voice& v : _voices) {
        if (v.releasing) continue;
        ++live;
        if (v.sfx == sfx) ++same;
    }
    if (same >= TraitsOf(sfx).maxInstances) {
        Release(*oldest(true), GiveWayFade);
        --live;
    }
    if (live >= _maxVoices) Release(*oldest(false), GiveWayFade);
    // Fading voices are bounded too: past twice the limit the oldest fading one is cut.
    while (static_cast<int>(_voices.size()) >= 2 * _maxVoices) {
        auto it = std::min_element(_voices.begin(), _voices.end(), [](const Voice& a, const Voice& b) {
            return a.releasing != b.releasing ? a.releasing : a.serial < b.serial;
        });
        _voices.erase(it);
    }
}

void Mixer::Play(Sfx sfx, float intensity, int step) {
    const SfxTraits& traits = TraitsOf(sfx);
    intensity = std::isfinite(intensity) ? std::clamp(intensity, 0.0f, 1.0f) : 1.0f;
    std::lock_guard lock(_mutex);
    if (_muted) return;
    const auto& clip = _sounds[static_cast<size_t>(sfx)];
    if (!clip || clip->Empty()) return;

    const double pitch = ScaleStep(step);
    if (traits.held) {
        // Rubber tightens: up to an octave higher and from a third of full loudness to full.
        const double heldStep = BaseStep(*clip) * pitch * (0.75 + 0.75 * intensity);
        const float heldGain = traits.gain * (0.3f + 0.7f * intensity);
        for (Voice& v : _voices) {
            if (v.sfx != sfx || v.releasing) continue;
            v.targetStep = heldStep;
            v.targetGain = heldGain;
            v.refreshed = true;
            v.framesSinceRefresh = 0;
            return;
        }
        MakeRoom(sfx);
        Voice v{sfx, clip};
        v.step = v.targetStep = heldStep;
        v.targetGain = heldGain;
        v.gain = 0.0f;  // fades in: the loop may start anywhere in its waveform
        v.smoothing = Smoothing(HeldFollow);
        v.serial = _nextSerial++;
        _voices.push_back(std::move(v));
        return;
    }

    MakeRoom(sfx);
    const double jitter = 1.0 + traits.pitchSpread * (2.0 * _random.NextDouble() - 1.0);
    Voice v{sfx, clip};
    v.step = v.targetStep = BaseStep(*clip) * pitch * jitter;
    v.gain = v.targetGain = traits.gain * intensity;
    v.smoothing = 1.0f;
    v.serial = _nextSerial++;
    _voices.push_back(std::move(v));
}

void Mixer::Stop(Sfx sfx) {
    std::lock_guard lock(_mutex);
    for (Voice& v : _voices)
        if (v.sfx == sfx) Release(v, TraitsOf(sfx).held ? HeldFade : GiveWayFade);
}

void Mixer::PlayMusic() {
    std::lock_guard lock(_mutex);
    if (!_musicOn) {
        _musicOn = true;
        if (_musicGain <= Inaudible) _musicPosition = 0.0;
    }
    _musicTarget = MusicLevel;
}

void Mixer::StopMusic() {
    std::lock_guard lock(_mutex);
    _musicOn = false;
    _musicTarget = 0.0f;
}

bool Mixer::HasMusic() const {
    std::lock_guard lock(_mutex);
    return _music && !_music->Empty();
}

bool Mixer::MusicPlaying() const {
    std::lock_guard lock(_mutex);
    return _musicOn;
}

void Mixer::SetMuted(bool muted) {
    std::lock_guard lock(_mutex);
    _muted = muted;
}

bool Mixer::Muted() const {
    std::lock_guard lock(_mutex);
    return _muted;
}

void Mixer::EndFrame() {
    std::lock_guard lock(_mutex);
    for (Voice& v : _voices) {
        if (!TraitsOf(v.sfx).held) continue;
        if (!v.refreshed) Release(v, HeldFade);
        v.refreshed = false;
    }
}

float Mixer::MixVoice(Voice& v) {
    v.gain += (v.targetGain - v.gain) * v.smoothing;
    const bool held = TraitsOf(v.sfx).held;
    float s;
    if (held) {
        v.step += (v.targetStep - v.step) * static_cast<double>(v.smoothing);
        s = LerpLooped(*v.clip, v.position);
        v.position = std::fmod(v.position + v.step, static_cast<double>(v.clip->Size()));
    } else {
        s = Lerp(*v.clip, v.position);
        v.position += v.step;
    }
    return s * v.gain;
}

void Mixer::Mix(float* out, int frames, int channels) {
    std::lock_guard lock(_mutex);
    // The master moves in a straight line, so a mute reaches exact silence in MasterRamp.
    const auto masterStep = static_cast<float>(1.0 / (MasterRamp * _outputRate));
    const float musicStep = Smoothing(MusicFade * 0.25);
    const auto heldTimeout = static_cast<int64_t>(HeldTimeout * _outputRate);
    for (int f = 0; f < frames; ++f) {
        float sum = 0.0f;
        for (Voice& v : _voices) sum += MixVoice(v);

        _musicGain += (_musicTarget - _musicGain) * musicStep;
        if (_music && !_music->Empty() && (_musicOn || _musicGain > Inaudible)) {
            sum += LerpLooped(*_music, _musicPosition) * _musicGain;
            _musicPosition =
                std::fmod(_musicPosition + BaseStep(*_music), static_cast<double>(_music->Size()));
        }

        _master = _muted ? std::max(0.0f, _master - masterStep) : std::min(1.0f, _master + masterStep);
        const float sample = Limit(sum * _master);
        for (int c = 0; c < channels; ++c) out[f * channels + c] = sample;
    }

    // Voices that ended, faded away, or were silenced by the mute are dropped.
    const bool silenced = _muted && _master == 0.0f;
    std::erase_if(_voices, [&](Voice& v) {
        if (TraitsOf(v.sfx).held && !v.releasing) {
            v.framesSinceRefresh += frames;
            if (v.framesSinceRefresh > heldTimeout) Release(v, HeldFade);
        }
        bool ended = !TraitsOf(v.sfx).held && v.position >= static_cast<double>(v.clip->Size());
        bool faded = v.releasing && v.gain < Inaudible;
        return silenced || ended || faded;
    });
    _framesMixed += frames;
}

int Mixer::Voices() const {
    std::lock_guard lock(_mutex);
    return static_cast<int>(_voices.size());
}

int Mixer::VoicesOf(Sfx sfx) const {
    std::lock_guard lock(_mutex);
    return static_cast<int>(
        std::count_if(_voices.begin(), _voices.end(), [&](const Voice& v) { return v.sfx == sfx; }));
}

}  // namespace Platform
