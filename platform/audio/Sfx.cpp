#include "platform/audio/Sfx.h"

#include <stdexcept>

namespace Platform {

namespace {

// Levels were set by ear against the music and checked on the mixed output: the hits and
// bursts sit on top, the coins stay bright but short so a stream of them does not wall up.
constexpr std::array<SfxTraits, SfxCount> Traits{{
    {"StretchCreak", 0.85f, 1, 0.0f, true},
    {"Punch", 0.80f, 2, 0.05f, false},
    {"EnemyHit", 0.70f, 4, 0.06f, false},
    {"BagBurst", 0.80f, 3, 0.05f, false},
    {"GlassBreak", 0.85f, 3, 0.06f, false},
    {"Coin", 0.55f, 4, 0.02f, false},
    {"BonusCoin", 0.50f, 5, 0.02f, false},
    {"Bump", 0.85f, 2, 0.05f, false},
    {"Finish", 0.80f, 1, 0.0f, false},
    {"Multiplier", 0.55f, 3, 0.0f, false},
    {"WinJingle", 0.80f, 1, 0.0f, false},
}};

constexpr std::array<Sfx, SfxCount> All{Sfx::StretchCreak, Sfx::Punch,      Sfx::EnemyHit,  Sfx::BagBurst,
                                        Sfx::GlassBreak,   Sfx::Coin,       Sfx::BonusCoin, Sfx::Bump,
                                        Sfx::Finish,       Sfx::Multiplier, Sfx::WinJingle};

}  // namespace

const SfxTraits& TraitsOf(Sfx sfx) {
    auto index = static_cast<size_t>(sfx);
    if (index >= SfxCount) throw std::out_of_range("no such sound effect");
    return Traits[index];
}

const std::array<Sfx, SfxCount>& AllSfx() {
    return All;
}

}  // namespace Platform
