// The audio service on SDL's disk driver: the mixed output lands in a file we read back.
// No sound card is ever needed.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <thread>
#include <vector>

#include "platform/audio/Audio.h"
#include "platform/audio/AudioSystem.h"
#include "platform/audio/Mixer.h"
#include "platform/core/Log.h"
#include "platform/core/World.h"
#include "platform/io/DataDirectory.h"
#include "platform/io/KeyValueStore.h"
#include "tests/platform/audio/DiskAudioCapture.h"
#include "tests/support/TestSupport.h"

namespace {

using Platform::Audio;
using Platform::Sfx;

// Gives each test its own data directory, so stored settings never leak between tests or into a
// player's own, and a disk capture that is ready before Audio::Open.
class AudioService : public testing::Test {
protected:
    void SetUp() override { Platform::DataDirectory::Set((_dir.Path() / "data").string()); }
    // Runs after a failed ASSERT too, so the device is closed before the members go and the
    // capture's file and folder with them.
    void TearDown() override {
        Audio::Close();
        Platform::DataDirectory::Reset();
    }

    // The fixed seed makes random pitch repeat from run to run. The driver is "disk" where the
    // output is read back and "dummy" where the mixer's state is enough.
    static Platform::AudioOptions Options(const std::string& driver) {
        Platform::AudioOptions options;
        options.device.driver = driver;
        options.seed = 1;
        options.soundFolder = TestSupport::FixturePath("audio/none");  // no such folder: no replacements
        return options;
    }

    // A failed ASSERT leaves only this helper, not the test that called it; the checks after the
    // call still run.
    void WaitForFrames(int64_t frames) const {
        ASSERT_TRUE(_disk.WaitForFrames(frames)) << "the disk driver stopped writing";
    }
    int64_t FramesWritten() const { return _disk.FramesWritten(); }
    std::vector<float> Frames() const { return _disk.Frames(); }
    static int64_t FirstSound(const std::vector<float>& frames, int64_t from) {
        return TestSupport::DiskAudioCapture::FirstSound(frames, from);
    }

    // Must stay declared before _disk, whose initialiser builds its path from it. Destruction runs
    // the other way, so the capture goes first.
    TestSupport::TempDir _dir;
    TestSupport::DiskAudioCapture _disk{_dir / "out.raw"};
};

TEST_F(AudioService, OutputIsSilentThenSoundsRightAfterAPlayThenStaysSilentWithSoundOff) {
    ASSERT_TRUE(Audio::Open(Options("disk")));
    ASSERT_EQ(Audio::DriverName(), "disk");
    const int rate = Audio::CurrentMixer()->OutputRate();
    // Output frames in one game frame at 60 a second: at a rate of 48000 that is 800, which makes
    // the limit of four below 3200 frames, about 67 ms.
    const int64_t gameFrame = rate / 60;

    // Nothing played yet: a quarter second of exact silence.
    WaitForFrames(rate / 4);
    // The file's length serves as the clock: what is written from here on came after the call that
    // follows.
    int64_t beforePlay = FramesWritten();
    Audio::Play(Sfx::EnemyHit);
    WaitForFrames(beforePlay + rate);
    auto frames = Frames();
    // Both searches find the same frame only if nothing sounded before the mark. When neither
    // finds a sound they agree on -1, which the ASSERT below catches.
    EXPECT_EQ(FirstSound(frames, 0), FirstSound(frames, beforePlay)) << "sound before anything was played";
    int64_t heard = FirstSound(frames, beforePlay);
    ASSERT_GE(heard, 0) << "the hit was never heard";
    EXPECT_LE(heard - beforePlay, 4 * gameFrame) << "the hit came late";

    // Sound off: the same effect again gives nothing.
    for (int i = 0; i < 6000 && Audio::CurrentMixer()->Voices() > 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    // The first hit must have ended, or its tail would be taken for sound made while muted. The
    // wait gives up after 6000 sleeps of 5 ms, half a minute.
    ASSERT_EQ(Audio::CurrentMixer()->Voices(), 0);
    Audio::SetSoundOn(false);
    // The default of -1 tells a missing key from a stored 0.
    EXPECT_EQ(Platform::Prefs::GetInt("Sound", -1), 0);
    int64_t muted = FramesWritten();
    Audio::Play(Sfx::EnemyHit);
    WaitForFrames(muted + rate / 2);
    EXPECT_EQ(FirstSound(Frames(), muted), -1) << "sound with Sound set to 0";

    // And back on: heard again.
    Audio::SetSoundOn(true);
    EXPECT_EQ(Platform::Prefs::GetInt("Sound", -1), 1);
    int64_t unmuted = FramesWritten();
    Audio::Play(Sfx::EnemyHit);
    WaitForFrames(unmuted + rate / 2);
    EXPECT_GE(FirstSound(Frames(), unmuted), 0);
}

TEST_F(AudioService, TheSoundKeyIsReadAtStart) {
    struct Case {
        const char* what;
        int stored;  // -1: no key
        bool on;
    };
    for (Case c : {Case{"absent", -1, true}, Case{"on", 1, true}, Case{"off", 0, false}}) {
        // Clears the key left by the case before; without this "absent" would depend on the order
        // of the cases.
        Platform::Prefs::DeleteAll();
        if (c.stored >= 0) Platform::Prefs::SetInt("Sound", c.stored);
        ASSERT_TRUE(Audio::Open(Options("dummy"))) << c.what;
        EXPECT_EQ(Audio::SoundOn(), c.on) << c.what;
        EXPECT_EQ(Audio::CurrentMixer()->Muted(), !c.on) << c.what;
        Audio::Play(Sfx::Coin);
        // A play while muted starts no voice at all, rather than one mixed at zero volume.
        EXPECT_EQ(Audio::CurrentMixer()->VoicesOf(Sfx::Coin), c.on ? 1 : 0) << c.what;
        // The next case needs a new Open, since that is where the stored key is read.
        Audio::Close();
    }
}

TEST_F(AudioService, WithoutADeviceEveryCallIsASilentNoOpAfterOneInfoLine) {
    Platform::LogCapture log;
    EXPECT_FALSE(Audio::Open(Options("no-such-driver")));
    // Fatal, because the first line is indexed below.
    ASSERT_EQ(log.Lines().size(), 1u);
    EXPECT_EQ(log.Lines()[0].level, Platform::LogLevel::Info);
    // rfind from position 0 can match only at the start, so this is a prefix test; the reason in
    // the brackets is left open.
    EXPECT_EQ(log.Lines()[0].text.rfind("Audio: no sound device (", 0), 0u) << log.Lines()[0].text;
    EXPECT_FALSE(Audio::IsOpen());
    // Without a device the mixer pointer is null, so code that uses it directly has to check
    // first.
    EXPECT_EQ(Audio::CurrentMixer(), nullptr);

    Audio::Play(Sfx::Punch);
    Audio::PlayStep(Sfx::Multiplier, 3);
    Audio::Play(Sfx::StretchCreak, 0.5f);
    Audio::PlayMusic();
    EXPECT_FALSE(Audio::MusicPlaying());
    // The mute control still keeps its setting.
    Audio::SetSoundOn(false);
    EXPECT_FALSE(Audio::SoundOn());
    EXPECT_EQ(Platform::Prefs::GetInt("Sound", -1), 0);
    // Still the one line from Open: none of the calls above may log again.
    EXPECT_EQ(log.Lines().size(), 1u);
}

TEST_F(AudioService, TheStretchCreakLastsWhileTheGamePlaysItFrameByFrame) {
    ASSERT_TRUE(Audio::Open(Options("dummy")));
    Platform::World world;
    // Each frame plays and then ticks, as a game would. Ten plays, with the stretch going from 0.0
    // to 0.9, must refresh one voice and not stack up ten.
    for (int frame = 0; frame < 10; ++frame) {
        Audio::Play(Sfx::StretchCreak, static_cast<float>(frame) / 10.0f);
        world.Tick(1.0f / 60.0f);
    }
    EXPECT_NE(world.GetSystem<Platform::AudioSystem>(), nullptr);  // added by the first Play
    EXPECT_EQ(Audio::CurrentMixer()->VoicesOf(Sfx::StretchCreak), 1);

    world.Tick(1.0f / 60.0f);  // released: a frame without Play
    // No tick happens in this wait: the device pulls the fade-out in its own time, so the test
    // polls for the end.
    for (int i = 0; i < 6000 && Audio::CurrentMixer()->VoicesOf(Sfx::StretchCreak) > 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_EQ(Audio::CurrentMixer()->VoicesOf(Sfx::StretchCreak), 0);
}

TEST_F(AudioService, MusicStartsPausesWithTheAppAndStops) {
    ASSERT_TRUE(Audio::Open(Options("disk")));
    Audio::PlayMusic();  // before the music is made: it starts when it is
    // Reports that music was asked for, even while there is no clip to mix yet.
    EXPECT_TRUE(Audio::MusicPlaying());
    for (int i = 0; i < 6000 && !Audio::CurrentMixer()->HasMusic(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_TRUE(Audio::CurrentMixer()->HasMusic());
    // Marked only once the clip exists, so the second that follows has music to show.
    int64_t from = FramesWritten();
    WaitForFrames(from + Audio::CurrentMixer()->OutputRate());
    EXPECT_GE(FirstSound(Frames(), from), 0);

    // In the background the device gets silence; back in front the music goes on.
    Audio::SetPaused(true);
    EXPECT_TRUE(Audio::Paused());
    const int64_t mixed = Audio::CurrentMixer()->FramesMixed();
    int64_t paused = FramesWritten();
    WaitForFrames(paused + Audio::CurrentMixer()->OutputRate() / 2);
    // The file kept growing while the mixer's count stood still: the silence is written without
    // mixing, and the music keeps its place.
    EXPECT_EQ(Audio::CurrentMixer()->FramesMixed(), mixed);
    // Whatever was mixed before the pause may still be in the file's tail; after it, silence.
    auto frames = Frames();
    // 4096 frames, about 85 ms at 48000. It has to stay well below the half second waited for, or
    // the search would start past the end and find nothing whatever was written.
    const int64_t inFlight = 4 * 1024;
    EXPECT_EQ(FirstSound(frames, paused + inFlight), -1);
    Audio::SetPaused(false);
    int64_t resumed = FramesWritten();
    WaitForFrames(resumed + Audio::CurrentMixer()->OutputRate() / 2);
    EXPECT_GE(FirstSound(Frames(), resumed), 0);

    Audio::StopMusic();
    EXPECT_FALSE(Audio::MusicPlaying());
}

}  // namespace
