#include "platform/audio/Audio.h"

#include <atomic>
#include <memory>
#include <mutex>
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
    // Set by Close: the effects not made yet are not worth making for a mixer about to go, and
    // a quit must not wait for them (a run ended early waited 54 ms for the rest of the bank).
    std::atomic<bool> closing{false};
    Job stopper;  // BeginClose's: stops the device's stream
    std::mutex settingMutex;
    bool settingApplied = false;  // the stored "Sound" setting has reached this Open's mixer

    // A run that ends without Close (start-up failed, say) still lets the makers finish before
    // the mixer they write to goes.
    ~State() {
        stopper.Wait();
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

// The stored "Sound" setting, given to the mixer by the effects' thread: on a first start,
// reading it creates the key-value store (a file, its journal and their syncs), which stood
// between the start and the first frame. No effect plays before that thread is done (Play
// waits for it), and the music asks for the setting before it starts.
void ApplySoundSetting(State& s, Mixer& mixer) {
    std::lock_guard lock(s.settingMutex);
    if (s.settingApplied) return;
    mixer.SetMuted(Prefs::GetInt(SoundKey, 1) == 0);
    s.settingApplied = true;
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
    s.closing = false;
    {
        std::lock_guard lock(s.settingMutex);
        s.settingApplied = false;
    }
    // Without threads, the synthesis would stall one frame for all the effects: each effect gets
    // a gap between frames of its own (the bank keeps what was made), then the bank is assembled.
    if (!Jobs::Threaded())
        for (Sfx sfx : AllSfx())
            s.effectMakers.emplace_back([sfx, &s] {
                if (!s.closing) SoundBank::Synthesised(sfx);
            });
    s.soundMaker = Job([m = mixer.get(), folder, &s] {
        ApplySoundSetting(s, *m);
        SoundBank bank = SoundBank::Load(folder, s.closing);
        if (s.closing) return;
        for (Sfx sfx : AllSfx()) m->SetSound(sfx, bank.effects[static_cast<size_t>(sfx)]);
    });

    s.mixer = std::move(mixer);
    s.device = std::move(device);
    s.soundFolder = folder;
    return true;
}

void Audio::BeginClose() {
    State& s = Service();
    s.closing = true;
    if (s.device && !s.stopper.Pending()) s.stopper = Job([device = s.device.get()] { device->Stop(); });
}

void Audio::FinishWork() {
    State& s = Service();
    s.closing = true;
    WaitForSounds(s);
    s.musicMaker.Wait();
}

void Audio::Close() {
    State& s = Service();
    s.closing = true;
    s.stopper.Wait();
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
        s.musicMaker = Job([mixer = s.mixer.get(), folder = s.soundFolder, &s] {
            ApplySoundSetting(s, *mixer);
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
    State& s = Service();
    std::lock_guard lock(s.settingMutex);
    Prefs::SetInt(SoundKey, on ? 1 : 0);
    if (Mixer* m = s.mixer.get()) {
        m->SetMuted(!on);
        s.settingApplied = true;  // what was stored before is out of date
    }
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
