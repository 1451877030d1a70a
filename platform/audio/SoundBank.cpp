#include "platform/audio/SoundBank.h"

#include <mutex>

#include "platform/audio/SoundRecipes.h"
#include "platform/core/Log.h"
#include "platform/io/Files.h"

namespace Platform {

namespace {

std::mutex CacheMutex;
std::array<std::shared_ptr<const SoundClip>, SfxCount + 1> Cache;  // the last one is the music

std::shared_ptr<const SoundClip> Override(const std::string& folder, std::string_view name,
                                          std::shared_ptr<const SoundClip> fallback) {
    if (folder.empty()) return fallback;
    std::string path = Files::Join(folder, std::string(name) + ".wav");
    if (!Files::Exists(path)) return fallback;
    auto clip = std::make_shared<SoundClip>();
    std::string error;
    if (!SoundClip::LoadWav(path, *clip, &error)) {
        Log::Error("Audio: " + error + "; " + std::string(name) + " stays silent");
        return nullptr;
    }
    return clip;
}

}  // namespace

std::shared_ptr<const SoundClip> SoundBank::Synthesised(Sfx sfx) {
    auto index = static_cast<size_t>(sfx);
    std::lock_guard lock(CacheMutex);
    if (!Cache.at(index)) Cache[index] = std::make_shared<const SoundClip>(SynthesiseSfx(sfx));
    return Cache[index];
}

std::shared_ptr<const SoundClip> SoundBank::SynthesisedMusic() {
    std::lock_guard lock(CacheMutex);
    if (!Cache[SfxCount]) Cache[SfxCount] = std::make_shared<const SoundClip>(SynthesiseMusic());
    return Cache[SfxCount];
}

SoundBank SoundBank::Load(const std::string& folder) {
    SoundBank bank;
    for (Sfx sfx : AllSfx())
        bank.effects[static_cast<size_t>(sfx)] = Override(folder, TraitsOf(sfx).name, Synthesised(sfx));
    bank.music = Override(folder, "Music", SynthesisedMusic());
    return bank;
}

}  // namespace Platform
