#pragma once
#include <atomic>
// The clips the mixer plays: every effect and the music, synthesised by SoundRecipes.
//
// A sound designer can replace any of them by dropping "<name>.wav" (an Sfx traits name, or
// "Music") into the sound folder, <content root>/audio by default. A replacement that cannot be
// read gets one error line naming the file and leaves that sound silent; the rest play on.
// The synthesised clips are made once per process and shared; the music takes the longest
// (most of a second on a phone), so the service makes it off the main thread.
#include <array>
#include <memory>
#include <string>

#include "platform/audio/Sfx.h"
#include "platform/audio/SoundClip.h"

namespace Platform {

struct SoundBank {
    std::array<std::shared_ptr<const SoundClip>, SfxCount> effects{};  // null: silent

    // Every effect, replacements from `folder` first.
    static SoundBank Load(const std::string& folder);
    // The same, giving up between two effects once `stop` is set (those not made stay null).
    static SoundBank Load(const std::string& folder, const std::atomic<bool>& stop);
    // The music, "Music.wav" from `folder` first; null when that file is broken.
    static std::shared_ptr<const SoundClip> LoadMusic(const std::string& folder);

    static std::shared_ptr<const SoundClip> Synthesised(Sfx sfx);
    static std::shared_ptr<const SoundClip> SynthesisedMusic();
};

}  // namespace Platform
