#include "platform/audio/SoundRecipes.h"

#include <cmath>
#include <memory>
#include <utility>
#include <vector>

#include "platform/audio/Synth.h"

namespace Platform {

using namespace Synth;

namespace {

// Rubber under tension: a reedy tone, not a hiss. A band-limited pulse through a body resonance
// and a lowpass, with a slow wobble and the faint flutter of rubber slipping on itself. Its pitch
// and level are the stretch's: it loops, and the mixer raises both with the stretch. Every
// modulation makes whole cycles over the loop, so it repeats without a seam.
Wave Creak() {
    constexpr double Seconds = 0.9;
    constexpr double Base = 300.0;        // 270 cycles over the loop
    constexpr double WobbleHz = 50.0 / 9; // 5 cycles
    constexpr double FlutterHz = 100.0 / 3;  // 30 cycles
    Wave clip = Silence(Seconds);
    Oscillator reed;
    Filter body, soften, darken, darker;
    for (size_t i = 0; i < clip.samples.size(); ++i) {
        const double t = static_cast<double>(i) / Rate;
        const double f = Base * (1.0 + 0.018 * std::sin(TwoPi * WobbleHz * t));
        const float flutter = static_cast<float>(0.8 + 0.2 * std::sin(TwoPi * FlutterHz * t));
        const float x = reed.Square(f);
        float tone = 0.7f * soften.Low(x, 1400.0) + 0.5f * body.Band(x, 760.0, 2.0f);
        // Two more poles take the square's upper partials off: at double pitch they would reach
        // into the band where only the hats live.
        clip.samples[i] = flutter * darker.Low(darken.Low(tone, 2200.0), 2400.0);
    }
    CrossfadeLoop(clip, 0.05);
    Normalise(clip, 0.6f);
    return clip;
}

// Air torn by the fists: noise through a band that sweeps up and back down.
Wave Whoosh() {
    Wave clip = Silence(0.36);
    Noise noise(11);
    Filter band, low, darken;
    for (size_t i = 0; i < clip.samples.size(); ++i) {
        double t = static_cast<double>(i) / Rate;
        double sweep =
            t < 0.09 ? 450.0 + (2600.0 - 450.0) * (t / 0.09) : 2600.0 * std::exp(-(t - 0.09) / 0.12) + 400.0;
        float env = Envelope(t, 0.07, 0.085);
        float n = noise.Next();
        // The second lowpass takes the hiss off the top: air, not static.
        float air = band.Band(n, sweep, 1.6f) + 0.35f * low.Low(n, sweep * 0.5);
        clip.samples[i] = env * darken.Low(air, sweep * 1.8 + 600.0);
    }
    SoftenEdges(clip);
    Normalise(clip, 0.7f);
    return clip;
}

// A body blow: falling sine thump, a knock in the middle of the range (phone speakers play
// little below 200 Hz, so the thump alone would vanish there), a smack of bright noise, a short
// low rattle.
Wave Hit() {
    Wave clip = Silence(0.3);
    Noise noise(13);
    Filter smack, rattle, knock;
    Oscillator thump, body;
    for (size_t i = 0; i < clip.samples.size(); ++i) {
        double t = static_cast<double>(i) / Rate;
        double f = 55.0 + 130.0 * std::exp(-t / 0.035);
        float n = noise.Next();
        float s = 0.9f * thump.Sine(f) * Envelope(t, 0.002, 0.07);
        s += 0.5f * body.Sine(3.0 * f + 160.0) * Envelope(t, 0.001, 0.035);
        s += 0.6f * knock.Band(n, 480.0, 2.5f) * Envelope(t, 0.001, 0.03);
        s += 0.55f * smack.Band(n, 2200.0, 1.2f) * Envelope(t, 0.0005, 0.018);
        s += 0.35f * rattle.Low(n, 700.0) * Envelope(t, 0.004, 0.05);
        clip.samples[i] = std::tanh(1.6f * s);
    }
    SoftenEdges(clip);
    Normalise(clip, 0.85f);
    return clip;
}

// Tinkles of coins: bright inharmonic pings scattered over `span` seconds from `start`.
void AddCoins(Wave& clip, Noise& noise, int count, double start, double span, float level) {
    for (int k = 0; k < count; ++k) {
        double at = start + span * noise.Generator().NextDouble();
        double f = 2600.0 + 2600.0 * noise.Generator().NextDouble();
        double decay = 0.03 + 0.05 * noise.Generator().NextDouble();
        float amp = level * (0.5f + 0.5f * static_cast<float>(noise.Generator().NextDouble()));
        Add(clip, at, decay * 6.0, [=](double t) {
            return amp * Envelope(t, 0.001, decay) * (Sine(f * t) + 0.4f * Sine(f * 2.76 * t));
        });
    }
}

// A cloth bag popping open: a low pop, a puff of noise, and the coins spilling out.
Wave Burst() {
    Wave clip = Silence(0.6);
    Noise noise(17);
    Filter puff;
    Oscillator pop, pop2;
    for (size_t i = 0; i < clip.samples.size(); ++i) {
        double t = static_cast<double>(i) / Rate;
        double f = 60.0 + 160.0 * std::exp(-t / 0.03);
        float s = 0.8f * pop.Sine(f) * Envelope(t, 0.002, 0.06) +
                  0.4f * pop2.Sine(4.0 * f) * Envelope(t, 0.001, 0.03);
        s += 0.6f * puff.Low(noise.Next(), 2500.0 * std::exp(-t / 0.2) + 300.0) * Envelope(t, 0.003, 0.09);
        clip.samples[i] = s;
    }
    AddCoins(clip, noise, 14, 0.03, 0.38, 0.22f);
    SoftenEdges(clip);
    Normalise(clip, 0.8f);
    return clip;
}

// Glass: a sharp crack, then shards — many short inharmonic rings, thinning out — over a hiss.
Wave Glass() {
    Wave clip = Silence(0.8);
    Noise noise(19);
    Filter crack, hiss;
    for (size_t i = 0; i < clip.samples.size(); ++i) {
        double t = static_cast<double>(i) / Rate;
        float n = noise.Next();
        float s = 0.9f * crack.High(n, 1800.0) * Envelope(t, 0.0005, 0.012);
        s += 0.18f * hiss.High(n, 5000.0) * Envelope(t, 0.004, 0.18);
        clip.samples[i] = s;
    }
    for (int k = 0; k < 42; ++k) {
        double u = noise.Generator().NextDouble();
        double at = 0.004 + 0.55 * u * u;  // dense at first, then sparse
        double f = 2000.0 + 2800.0 * noise.Generator().NextDouble();
        double decay = 0.015 + 0.07 * noise.Generator().NextDouble();
        float amp = 0.28f * static_cast<float>(1.0 - 0.6 * u);
        Add(clip, at, decay * 6.0, [=](double t) {
            return amp * Envelope(t, 0.0005, decay) *
                   (Sine(f * t) + 0.5f * Sine(f * 1.73 * t) + 0.3f * Sine(f * 2.41 * t));
        });
    }
    SoftenEdges(clip);
    Normalise(clip, 0.75f);
    return clip;
}

// A bell-like tone: sine with a quieter inharmonic partial, for dings.
float Bell(double t, double f, double decay) {
    return Envelope(t, 0.002, decay) *
           (Sine(f * t) + 0.35f * Sine(2.0 * f * t) * Envelope(t, 0.001, decay * 0.4) +
            0.15f * Sine(3.01 * f * t) * Envelope(t, 0.001, decay * 0.25));
}

// A coin landing in the counter: two quick notes a fourth apart, the second ringing.
Wave Ding(double firstNote, double gap, double ring) {
    Wave clip = Silence(gap + ring * 5.0);
    double f1 = Hz(firstNote), f2 = Hz(firstNote + 5);
    Add(clip, 0.0, gap, [=](double t) { return 0.8f * Bell(t, f1, gap * 0.8); });
    Add(clip, gap, ring * 5.0, [=](double t) { return Bell(t, f2, ring); });
    SoftenEdges(clip);
    Normalise(clip, 0.6f);
    return clip;
}

// Walking into something: a heavy thud with a slap on top. The thump alone lives where the
// music's kick and bass are and vanishes under them (and phone speakers play little below
// 200 Hz), so the body knocks in the middle and slaps in the 2–4 kHz band the music leaves
// free, then wobbles springily as it is thrown back.
Wave Thud() {
    Wave clip = Silence(0.45);
    Noise noise(23);
    Filter dust, knock, slap, slapTop;
    Oscillator body, bonk, spring;
    for (size_t i = 0; i < clip.samples.size(); ++i) {
        double t = static_cast<double>(i) / Rate;
        float n = noise.Next();
        float s = 0.8f * body.Sine(45.0 + 75.0 * std::exp(-t / 0.05)) * Envelope(t, 0.003, 0.09);
        s += 0.25f * dust.Low(n, 500.0) * Envelope(t, 0.002, 0.04);
        s += 0.5f * knock.Band(n, 620.0, 2.0f) * Envelope(t, 0.001, 0.04);
        s += 0.55f * bonk.Sine(520.0 * (1.0 + 0.5 * std::exp(-t / 0.02))) * Envelope(t, 0.001, 0.06);
        s += 0.9f * slapTop.Low(slap.Band(n, 2900.0, 1.4f), 4500.0) * Envelope(t, 0.0008, 0.035);
        double wob = 330.0 * (1.0 + 0.12 * std::sin(TwoPi * 14.0 * t)) * (1.0 - 0.3 * t);
        s += 0.35f * spring.Sine(wob) * Envelope(t - 0.02, 0.01, 0.09);
        clip.samples[i] = std::tanh(1.4f * s);
    }
    SoftenEdges(clip);
    Normalise(clip, 0.8f);
    return clip;
}

// A soft square lead (pulse through a lowpass that closes as the note dies).
void AddLead(Wave& clip, double at, double note, double length, float level, bool wrap = false) {
    auto osc = std::make_shared<Oscillator>();
    auto filter = std::make_shared<Filter>();
    double f = Hz(note);
    Add(
        clip, at, length + 0.25,
        [=](double t) {
            float env = Envelope(t, 0.005, length * 0.6);
            return level * env * filter->Low(osc->Square(f), 900.0 + 3000.0 * env);
        },
        wrap);
}

// Crossing the line: a fast bright run up the major chord, the top note shimmering.
Wave FinishRun() {
    Wave clip = Silence(1.3);
    const double notes[] = {72, 76, 79, 84, 88};
    for (int k = 0; k < 5; ++k) {
        double at = 0.06 * k;
        double f = Hz(notes[k]);
        double decay = k == 4 ? 0.35 : 0.12;
        Add(clip, at, decay * 6.0, [=](double t) {
            float shimmer = k == 4 ? static_cast<float>(1.0 + 0.2 * std::sin(TwoPi * 7.0 * t)) : 1.0f;
            return 0.45f * shimmer * Bell(t, f, decay);
        });
        AddLead(clip, at, notes[k] - 12, k == 4 ? 0.4 : 0.06, 0.18f);
    }
    SoftenEdges(clip);
    Normalise(clip, 0.7f);
    return clip;
}

// A multiplier label popping up: a quick upward glide into a pling.
Wave Pling() {
    Wave clip = Silence(0.4);
    Oscillator glide;
    for (size_t i = 0; i < clip.samples.size(); ++i) {
        double t = static_cast<double>(i) / Rate;
        double f = 660.0 + 330.0 * std::min(t / 0.05, 1.0);
        float tri = glide.Sine(f);
        clip.samples[i] = 0.6f * tri * Envelope(t, 0.004, 0.08);
    }
    Add(clip, 0.05, 0.35, [](double t) { return 0.5f * Bell(t, Hz(83), 0.09); });
    SoftenEdges(clip);
    Normalise(clip, 0.65f);
    return clip;
}

// The win screen: a short fanfare in C with a bass under it.
Wave Jingle() {
    Wave clip = Silence(2.4);
    struct Note {
        double beat, note, length;
    };
    const double beat = 0.15;
    const Note tune[] = {{0, 72, 1}, {1, 76, 1}, {2, 79, 1}, {3, 84, 2}, {5, 79, 1}, {6, 84, 1}, {7, 88, 6}};
    for (const Note& n : tune) {
        AddLead(clip, n.beat * beat, n.note, n.length * beat, 0.35f);
        double f = Hz(n.note + 12);
        Add(clip, n.beat * beat, 1.2, [=](double t) { return 0.15f * Bell(t, f, 0.15); });
    }
    const Note bass[] = {{0, 48, 3}, {3, 43, 4}, {7, 48, 6}};
    for (const Note& n : bass) {
        double f = Hz(n.note);
        double len = n.length * beat;
        Add(clip, n.beat * beat, len + 0.3, [=](double t) {
            return 0.4f * Envelope(t, 0.01, len * 0.7) * (Sine(f * t) + 0.3f * Sine(2.0 * f * t));
        });
    }
    SoftenEdges(clip);
    Normalise(clip, 0.7f);
    return clip;
}

Wave SfxWave(Sfx sfx) {
    switch (sfx) {
        case Sfx::StretchCreak:
            return Creak();
        case Sfx::Punch:
            return Whoosh();
        case Sfx::EnemyHit:
            return Hit();
        case Sfx::BagBurst:
            return Burst();
        case Sfx::GlassBreak:
            return Glass();
        case Sfx::Coin:
            return Ding(83, 0.07, 0.09);
        case Sfx::BonusCoin:
            return Ding(88, 0.04, 0.05);
        case Sfx::Bump:
            return Thud();
        case Sfx::Finish:
            return FinishRun();
        case Sfx::Multiplier:
            return Pling();
        case Sfx::WinJingle:
            return Jingle();
        case Sfx::Count:
            break;
    }
    return {};
}

}  // namespace

SoundClip SynthesiseSfx(Sfx sfx) {
    return SfxWave(sfx).TakeClip();
}

SoundClip SynthesiseMusic() {
    // 8 bars of 4/4 at 120 beats a minute: 16 seconds. Every note is placed with wrap-around,
    // so tails that run past the end sound at the start and the loop has no seam.
    const double beat = 0.5;
    Wave clip = Silence(8 * 4 * beat);
    // Chord roots and triads per bar: C G Am F | C G F G.
    const double roots[8] = {48, 43, 45, 41, 48, 43, 41, 43};
    const std::vector<std::vector<double>> chords = {{60, 64, 67}, {59, 62, 67}, {60, 64, 69}, {60, 65, 69},
                                                     {60, 64, 67}, {59, 62, 67}, {60, 65, 69}, {59, 62, 67}};
    Noise noise(29);
    for (int bar = 0; bar < 8; ++bar) {
        double barStart = bar * 4 * beat;
        // Bass: a bouncy root-fifth figure.
        const double figure[][2] = {{0, 0}, {1.5, 0}, {2, 7}, {3, 12}, {3.5, 7}};
        for (const auto& step : figure) {
            double f = Hz(roots[bar] + step[1]);
            Add(
                clip, barStart + step[0] * beat, 0.5,
                [=](double t) {
                    return 0.30f * Envelope(t, 0.004, 0.12) *
                           (Sine(f * t) + 0.45f * Sine(2.0 * f * t) + 0.15f * Sine(3.0 * f * t));
                },
                true);
        }
        // Chords: short plucks on the off-beats.
        for (int b = 0; b < 4; ++b)
            for (double note : chords[static_cast<size_t>(bar)])
                AddLead(clip, barStart + (b + 0.5) * beat, note, 0.09, 0.06f, true);
        // Drums: soft kick on 1 and 3, clap on 2 and 4, hats on the off-beats.
        for (int b = 0; b < 4; ++b) {
            double at = barStart + b * beat;
            if (b % 2 == 0) {
                Add(
                    clip, at, 0.25,
                    [](double t) {
                        return 0.35f * Envelope(t, 0.002, 0.06) *
                               Sine(45.0 * t + 3.0 * (1.0 - std::exp(-t / 0.03)));
                    },
                    true);
            } else {
                auto filter = std::make_shared<Filter>();
                auto local = std::make_shared<Noise>(noise.Generator().Next());
                Add(
                    clip, at, 0.2,
                    [=](double t) {
                        return 0.12f * Envelope(t, 0.001, 0.04) * filter->Band(local->Next(), 1500.0, 0.9f);
                    },
                    true);
            }
            auto hatFilter = std::make_shared<Filter>();
            auto hatNoise = std::make_shared<Noise>(noise.Generator().Next());
            Add(
                clip, at + 0.5 * beat, 0.06,
                [=](double t) {
                    return 0.06f * Envelope(t, 0.0005, 0.012) * hatFilter->High(hatNoise->Next(), 7000.0);
                },
                true);
        }
    }
    // Melody: (bar, beat, note, beats).
    struct Note {
        int bar;
        double at, note, length;
    };
    const Note melody[] = {
        {0, 0, 76, 1},    {0, 1, 79, .5},    {0, 1.5, 76, .5}, {0, 2, 72, 1},   {0, 3, 74, 1},
        {1, 0, 74, 1},    {1, 1, 79, .5},    {1, 1.5, 74, .5}, {1, 2, 71, 1.5}, {2, 0, 72, 1},
        {2, 1, 76, .5},   {2, 1.5, 81, .5},  {2, 2, 79, 1},    {2, 3, 76, 1},   {3, 0, 77, 1.5},
        {3, 1.5, 76, .5}, {3, 2, 72, 1.5},   {4, 0, 76, .5},   {4, .5, 79, .5}, {4, 1, 84, 1},
        {4, 2, 79, 1},    {4, 3, 76, 1},     {5, 0, 74, .5},   {5, .5, 79, .5}, {5, 1, 83, 1},
        {5, 2, 81, .5},   {5, 2.5, 79, 1.5}, {6, 0, 81, 1},    {6, 1, 79, .5},  {6, 1.5, 77, .5},
        {6, 2, 76, 1},    {6, 3, 72, 1},     {7, 0, 74, 1},    {7, 1, 76, .5},  {7, 1.5, 74, .5},
        {7, 2, 71, 1},    {7, 3, 74, .5},    {7, 3.5, 67, .5},
    };
    for (const Note& n : melody) {
        double at = (n.bar * 4 + n.at) * beat;
        double f = Hz(n.note);
        double len = n.length * beat;
        Add(
            clip, at, len + 0.6,
            [=](double t) {
                float vib = 1.0f + 0.003f * Sine(5.0 * t);
                return 0.16f * Bell(t * vib, f, 0.12 + len * 0.25);
            },
            true);
    }
    Normalise(clip, 0.45f);
    return std::move(clip).TakeClip();
}

}  // namespace Platform
