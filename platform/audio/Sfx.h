#pragma once
// The game's sound effects and how each one is played.
//
// Every effect is a one-shot except the stretch creak, which is held: the gameplay calls
// Audio::Play(Sfx::StretchCreak, stretch) every frame the arms are pulled back, and the creak
// fades out on its own the first frame without a call. Its intensity is the stretch (0 just
// pressed, 1 fully stretched) and sets both its pitch and its loudness. For every one-shot the
// intensity scales the loudness only.
#include <array>
#include <cstddef>
#include <string_view>

namespace Platform {

enum class Sfx {
    StretchCreak,  // rubber arms pulled back; rises with the stretch (held)
    Punch,         // the whoosh of the fists flying out
    EnemyHit,      // a fist lands on an enemy
    BagBurst,      // a money bag bursts
    GlassBreak,    // a glass box shatters
    Coin,          // a coin arrives in the counter: a short rising ding
    BonusCoin,     // the quicker ding of the bonus coins pouring in
    Bump,          // the character walks into something and is knocked back
    Finish,        // the finish line is crossed
    Multiplier,    // a multiplier label rises (PlayStep lifts it label by label)
    WinJingle,     // the win screen
    Count
};

inline constexpr size_t SfxCount = static_cast<size_t>(Sfx::Count);

struct SfxTraits {
    std::string_view name;  // also the file name of a replacement sound: "<name>.wav"
    float gain;             // mix level against the other sounds
    int maxInstances;       // more at once replace the oldest of the same effect
    float pitchSpread;      // random pitch variation per play, as a fraction (0.04 = ±4 %)
    bool held;              // loops while refreshed every frame (see above)
};

const SfxTraits& TraitsOf(Sfx sfx);
// Every effect, in enum order.
const std::array<Sfx, SfxCount>& AllSfx();

}  // namespace Platform
