/*
 * Supplies clips from two sources: a process-wide cache of synthesised sounds, and WAV files that
 * take their place by name. Load and LoadMusic fetch the synthesised clip first and pass it to
 * Override as the fallback, so it is made even when a file replaces it. Clips are shared as const,
 * so several banks can hold the same one.
 */
#include "platform/audio/SoundBank.h"

#include <mutex>

#include "platform/audio/SoundRecipes.h"
#include "platform/core/Log.h"
#include "platform/io/Files.h"

namespace Platform {

namespace {

// One slot per effect and a last one for the music, each made once on first use. Separate
// flags let an effect be fetched while another thread is still making the music.
struct Slot {
    std::once_flag made;
    std::shared_ptr<const SoundClip> clip;
};
std::array<Slot, SfxCount + 1> Cache;

template <class F>
std::shared_ptr<const SoundClip> Cached(size_t index, F&& make) {
    Slot& slot = Cache.at(index);
    // Threads asking for the same slot wait here until its clip is ready. If make throws, the flag
    // stays unset and the next call tries again.
    std::call_once(slot.made, [&] { slot.clip = std::make_shared<const SoundClip>(make()); });
    return slot.clip;
}

std::shared_ptr<const SoundClip> Override(const std::string& folder, std::string_view name,
                                          std::shared_ptr<const SoundClip> fallback) {
    if (folder.empty()) return fallback;
    std::string path = Files::Join(folder, std::string(name) + ".wav");
    if (!Files::Exists(path)) return fallback;
    auto clip = std::make_shared<SoundClip>();
    std::string error;
    // A missing file falls back to the synthesised clip, but one that exists and fails to load
    // gives null.
    if (!SoundClip::LoadWav(path, *clip, &error)) {
        Log::Error("Audio: " + error + "; " + std::string(name) + " stays silent");
        return nullptr;
    }
    return clip;
}

}  // namespace

std::shared_ptr<const SoundClip> SoundBank::Synthesised(Sfx sfx) {
    return Cached(static_cast<size_t>(sfx), [sfx] { return SynthesiseSfx(sfx); });
}

std::shared_ptr<const SoundClip> SoundBank::SynthesisedMusic() {
    // The effects use indices 0 to SfxCount - 1, which leaves SfxCount itself for the music.
    return Cached(SfxCount, [] { return SynthesiseMusic(); });
}

SoundBank SoundBank::Load(const std::string& folder) {
    const std::atomic<bool> never{false};
    return Load(folder, never);
}

SoundBank SoundBank::Load(const std::string& folder, const std::atomic<bool>& stop) {
    SoundBank bank;
    for (Sfx sfx : AllSfx()) {
        if (stop.load(std::memory_order_relaxed)) break;
        bank.effects[static_cast<size_t>(sfx)] = Override(folder, TraitsOf(sfx).name, Synthesised(sfx));
    }
    return bank;
}

std::shared_ptr<const SoundClip> SoundBank::LoadMusic(const std::string& folder) {
    return Override(folder, "Music", SynthesisedMusic());
}

}  // namespace Platform
