// A level played with SDL's disk audio driver: the mixed output is written to a file and read
// back, so what the player would hear is checked without a sound card.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <vector>

#include "gameplay/GameplayRegistry.h"
#include "platform/audio/Audio.h"
#include "platform/audio/Mixer.h"
#include "platform/core/Screen.h"
#include "platform/physics/SphereCollider.h"
#include "platform/spline/SplineFollower.h"
#include "tests/gameplay/support/LevelFixture.h"
#include "tests/platform/audio/DiskAudioCapture.h"

namespace Punchrun::Testing {
namespace {

using Platform::Audio;
using Platform::Object;
using Platform::Sfx;
using Platform::World;
using TestSupport::DiskAudioCapture;

constexpr float Dt = 1.0f / 60.0f;

// The enemy is the first thing on the track, the loot comes after it: the first sound of play
// that is not the stretch or the punch is the hit. Body and fist have bodies and colliders, so
// the physics step reports their touches.
LevelOptions EnemyFirst() {
    LevelOptions o;
    o.enemyPercent = 0.4;
    o.glassBoxPercent = 0.6;
    o.coinPercent = 0.66;
    o.moneybagPercent = 0.72;
    o.finishPercent = 0.8;
    o.lastStretchPercent = 0.9;
    o.finalEnemyPercents = {0.91, 0.917, 0.924};
    o.extra = GivePlayerBodies;
    return o;
}

class SoundTest : public ::testing::Test {
protected:
    void SetUp() override {
        Platform::Screen::SetSize(1080, 1920);
        RegisterGameplay();
        Platform::AudioOptions options;
        options.device.driver = "disk";
        options.seed = 1;
        options.soundFolder = TestSupport::FixturePath("audio/none");  // no replacements
        ASSERT_TRUE(Audio::Open(options));
        rate = Audio::CurrentMixer()->OutputRate();
        rig = BuildLevel(world, EnemyFirst());
        world.Tick(Dt);
    }
    void TearDown() override { Audio::Close(); }

    double Percent() const { return rig.player.follower->Percent(); }
    template <class F>
    bool PlayUntil(F done, int limit = 3000) {
        for (int i = 0; i < limit; ++i) {
            if (done()) return true;
            world.Tick(Dt);
        }
        return done();
    }
    bool Ready() const {
        return rig.level->inputState == LevelManager::InputState::Active &&
               !PlayerManager::Instance->stretch && !PlayerManager::Instance->unstretch;
    }
    // A hold from `from` and a lift at `to` (track percents), once the arms are back.
    void HoldAndLift(double from, double to) {
        ASSERT_TRUE(PlayUntil([&] { return Percent() >= from && Ready(); })) << from;
        rig.Press();
        ASSERT_TRUE(PlayUntil([&] { return Percent() >= to; })) << to;
        rig.Release();
        world.Tick(Dt);
    }
    // Game frames go on while the device writes `frames` more of its output.
    void PlayWhileWriting(int64_t frames) {
        const int64_t until = disk.FramesWritten() + frames;
        for (int i = 0; i < 6000 && disk.FramesWritten() < until; ++i) {
            world.Tick(Dt);
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        ASSERT_GE(disk.FramesWritten(), until) << "the disk driver stopped writing";
    }

    Platform::LogCapture log;  // the punches' speed lines
    TestSupport::TempDir dir;
    DiskAudioCapture disk{dir / "out.raw"};  // before Open: it names the driver's file
    GameSession session{1};
    World world;
    LevelRig rig;
    int rate = 0;
};

TEST_F(SoundTest, SilentBeforeTheStartTapHeardWithTheHitSilentWithSoundOff) {
    LevelManager& level = *rig.level;
    const int64_t gameFrame = rate / 60;

    // The level is loaded and waiting for its tap: a quarter second of exact silence, the music
    // included.
    ASSERT_NO_FATAL_FAILURE(PlayWhileWriting(rate / 4));
    const int64_t tap = disk.FramesWritten();
    EXPECT_EQ(DiskAudioCapture::FirstSound(disk.Frames(), 0), -1) << "sound before the start tap";

    level.StartTheGame();
    EXPECT_TRUE(Audio::MusicPlaying());
    // The music is for the player; here it would drown the hit. Stopped, the output falls silent
    // again before the punch.
    Audio::StopMusic();

    // A hold and a lift before the enemy: the punch flies and lands.
    ASSERT_TRUE(PlayUntil([&] { return Percent() >= 0.25; }));
    rig.Press();
    ASSERT_TRUE(PlayUntil([&] { return Percent() >= 0.33; }));
    rig.Release();
    ASSERT_TRUE(PlayUntil([&] { return rig.enemy.enemy->hit; }));
    ASSERT_LT(Percent(), 0.39) << "the body reached the enemy first";
    const int64_t hit = disk.FramesWritten();
    EXPECT_EQ(Audio::CurrentMixer()->VoicesOf(Sfx::EnemyHit), 1) << "the hit was not played";
    ASSERT_TRUE(disk.WaitForFrames(hit + rate / 2));
    const std::vector<float> played = disk.Frames();
    const int64_t heard = DiskAudioCapture::FirstSound(played, hit);
    ASSERT_GE(heard, 0) << "nothing heard after the hit";
    EXPECT_LE(heard - hit, 4 * gameFrame) << "the hit came late";
    EXPECT_GE(tap, rate / 4);

    // Sound off, as the start screen's switch sets it: once the fade is out, the rest of the
    // level (glass box, pickups, finish, final punch, labels, win screen and its bonus coins) is
    // played in silence, and played the same.
    Audio::SetSoundOn(false);
    ASSERT_NO_FATAL_FAILURE(PlayWhileWriting(rate / 4));
    const int64_t muted = disk.FramesWritten();
    Audio::PlayMusic();
    ASSERT_NO_FATAL_FAILURE(HoldAndLift(0.45, 0.54));
    ASSERT_TRUE(PlayUntil([&] { return rig.glassBox.glass->coinEnabled; }));
    ASSERT_TRUE(PlayUntil([&] { return level.levelState == LevelManager::LevelState::Hitting; }));
    ASSERT_TRUE(PlayUntil([&] { return Percent() >= 0.82; }));
    rig.Press();
    ASSERT_TRUE(PlayUntil([&] { return level.levelState == LevelManager::LevelState::Finished; }));
    rig.Release();
    world.Tick(Dt);  // the win screen and its bonus start with the next frame
    EXPECT_TRUE(level.coinTOUI);
    ASSERT_TRUE(PlayUntil([&] { return !level.coinTOUI; }));
    EXPECT_EQ(level.multiply, 4);
    EXPECT_TRUE(rig.winCanvas->ActiveSelf());
    EXPECT_GT(level.score, 0);
    ASSERT_NO_FATAL_FAILURE(PlayWhileWriting(rate / 4));
    EXPECT_EQ(DiskAudioCapture::FirstSound(disk.Frames(), muted), -1) << "sound with \"Sound\" set to 0";
}

}  // namespace
}  // namespace Punchrun::Testing
