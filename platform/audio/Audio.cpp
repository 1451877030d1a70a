#include "platform/audio/Audio.h"

#include <memory>
#include <vector>

#include "platform/audio/AudioSystem.h"
#include "platform/audio/Mixer.h"
#include "platform/audio/SoundBank.h"
#include "platform/core/Jobs.h"
#include "platform/core/Log.h"
#include "platform/core/Random.h"
#include "platform/core/World.h"
#include "platform/io/Files.h"
#include "platform/io/KeyValueStore.h"
#include "platform/io/Resources.h"

namespace Platform {

namespace {

constexpr const char* SoundKey = "Sound";

struct State {
    std::unique_ptr<Mixer> mixer;
    std::unique_ptr<AudioDevice> device;
    std::string soundFolder;
    Job musicMaker;  // hands the music to the mixer when it is made
    Job soundMaker;  // makes the effects and hands them to the mixer, once per Open
    std::vector<Job> effectMakers;  // where jobs run between frames: one effect per gap

    // A run that ends without Close (start-up failed, say) still lets the makers finish before
    // the mixer they write to goes.
    ~State() {
        effectMakers.clear();
        soundMaker.Wait();
        musicMaker.Wait();
    }
};

// The effects are synthesised in the background from Open on (tens of milliseconds that would
// otherwise stand between the start and the first frame); whoever needs them first waits for
// the rest of the work, which is usually long done by the first sound of a level.
void WaitForSounds(State& s) {
    s.effectMakers.clear();  // each waits for its effect
    s.soundMaker.Wait();
}

State& Service() {
    static State state;
    return state;
}

void EnsureSystem() {
    if (!World::HasCurrent()) return;
    World& world = World::Current();
    if (!world.GetSystem<AudioSystem>()) world.AddSystem<AudioSystem>(Slots::Audio);
}

}  // namespace

bool Audio::Open(const AudioOptions& options) {
    Close();
    State& s = Service();
    int32_t seed = options.seed ? *options.seed : Random().Next();
    auto mixer = std::make_unique<Mixer>(options.device.frequency, options.maxVoices, seed);
    std::string why;
    auto device = AudioDevice::Open(options.device, *mixer, why);
    if (!device) {
        Log::Info("Audio: no sound device (" + why + "); the game plays without sound");
        return false;
    }

    std::string folder =
        options.soundFolder.empty() ? Files::Join(Resources::ContentRoot(), "audio") : options.soundFolder;
    mixer->SetMuted(Prefs::GetInt(SoundKey, 1) == 0);
    // Without threads, the synthesis would stall one frame for all the effects: each effect gets
    // a gap between frames of its own (the bank keeps what was made), then the bank is assembled.
    if (!Jobs::Threaded())
        for (Sfx sfx : AllSfx()) s.effectMakers.emplace_back([sfx] { SoundBank::Synthesised(sfx); });
    s.soundMaker = Job([m = mixer.get(), folder] {
        SoundBank bank = SoundBank::Load(folder);
        for (Sfx sfx : AllSfx()) m->SetSound(sfx, bank.effects[static_cast<size_t>(sfx)]);
    });

    s.mixer = std::move(mixer);
    s.device = std::move(device);
    s.soundFolder = folder;
    return true;
}

void Audio::Close() {
    State& s = Service();
    WaitForSounds(s);
    s.musicMaker.Wait();
    s.device.reset();  // stops the audio thread before the mixer goes
    s.mixer.reset();
}

bool Audio::IsOpen() {
    return Service().device != nullptr;
}

void Audio::Play(Sfx sfx, float intensity) {
    PlayStep(sfx, 0, intensity);
}

void Audio::PlayStep(Sfx sfx, int step, float intensity) {
    State& s = Service();
    if (!s.mixer) return;
    EnsureSystem();
    WaitForSounds(s);
    s.mixer->Play(sfx, intensity, step);
}

void Audio::Stop(Sfx sfx) {
    if (Mixer* m = Service().mixer.get()) m->Stop(sfx);
}

void Audio::PlayMusic() {
    State& s = Service();
    if (!s.mixer) return;
    // The music is made on first use, in the background: the loop starts (fading in) as soon as
    // it is ready. Close waits for it, so the mixer outlives the thread.
    if (!s.musicMaker.Pending())
        s.musicMaker = Job([mixer = s.mixer.get(), folder = s.soundFolder] {
            mixer->SetMusic(SoundBank::LoadMusic(folder));
        });
    s.mixer->PlayMusic();
}

void Audio::StopMusic() {
    if (Mixer* m = Service().mixer.get()) m->StopMusic();
}

bool Audio::MusicPlaying() {
    Mixer* m = Service().mixer.get();
    return m && m->MusicPlaying();
}

void Audio::SetSoundOn(bool on) {
    Prefs::SetInt(SoundKey, on ? 1 : 0);
    if (Mixer* m = Service().mixer.get()) m->SetMuted(!on);
}

bool Audio::SoundOn() {
    return Prefs::GetInt(SoundKey, 1) != 0;
}

void Audio::SetPaused(bool paused) {
    if (AudioDevice* d = Service().device.get()) d->SetPaused(paused);
}

bool Audio::Paused() {
    const AudioDevice* d = Service().device.get();
    return d && d->Paused();
}

void Audio::Attach(World& world) {
    if (!world.GetSystem<AudioSystem>()) world.AddSystem<AudioSystem>(Slots::Audio);
}

void Audio::EndFrame() {
    if (Mixer* m = Service().mixer.get()) m->EndFrame();
}

Mixer* Audio::CurrentMixer() {
    State& s = Service();
    WaitForSounds(s);  // whoever looks at the mixer sees it complete
    return s.mixer.get();
}

std::string Audio::DriverName() {
    const State& s = Service();
    return s.device ? s.device->Driver() : std::string();
}

}  // namespace Platform
