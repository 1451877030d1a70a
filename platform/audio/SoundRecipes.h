#pragma once
// How each of the game's sounds is made. The sounds are synthesised at start-up (they take a
// fraction of a second) instead of shipping recordings; the peaks are set here so that the mix
// of several effects over the music stays below full scale.
#include "platform/audio/Sfx.h"
#include "platform/audio/SoundClip.h"

namespace Platform {

SoundClip SynthesiseSfx(Sfx sfx);
// The light music loop: eight bars that loop seamlessly.
SoundClip SynthesiseMusic();

}  // namespace Platform
