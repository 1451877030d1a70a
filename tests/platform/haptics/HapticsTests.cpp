// Haptics: presets reach the device unless the player switched vibration off.
#include <gtest/gtest.h>

#include "platform/haptics/Haptics.h"
#include "platform/io/DataDirectory.h"
#include "platform/io/KeyValueStore.h"
#include "tests/support/TestSupport.h"

using namespace Platform;

namespace {

// The test reads pulses after Haptics has taken ownership of the device, so the device writes
// through a pointer into the fixture's vector instead of keeping its own list.
struct FakeDevice : HapticDevice {
    std::vector<HapticPulse>* pulses;
    explicit FakeDevice(std::vector<HapticPulse>* out) : pulses(out) {}
    bool Rumble(const HapticPulse& pulse) override {
        pulses->push_back(pulse);
        return true;
    }
};

// Runs each test against a temporary data folder and a recording device, so stored settings and
// pulses start fresh and nothing reaches real hardware.
class HapticsTest : public testing::Test {
protected:
    TestSupport::TempDir dir;
    std::vector<HapticPulse> pulses;
    void SetUp() override {
        DataDirectory::Set(dir.Path().string());
        Haptics::SetDevice(std::make_unique<FakeDevice>(&pulses));
    }
    // The device goes first because it points into the fixture's pulses. Prefs is closed while its
    // folder still exists: dir is a member and is deleted only after TearDown.
    void TearDown() override {
        Haptics::SetDevice(nullptr);
        Prefs::Close();
        DataDirectory::Reset();
    }
};

}  // namespace

TEST_F(HapticsTest, VibrationKeyDecidesEveryCall) {
    struct Case {
        const char* name;
        int stored;  // -1: no key
        bool plays;
    };
    // Only a stored 0 silences the presets. A missing key counts as on, and so does an unexpected
    // value such as 5.
    for (Case c :
         {Case{"absent", -1, true}, Case{"on", 1, true}, Case{"off", 0, false}, Case{"other", 5, true}}) {
        SCOPED_TRACE(c.name);
        // Clears the key left by the previous case, since the "absent" case depends on there being
        // none.
        Prefs::DeleteAll();
        if (c.stored >= 0) Prefs::SetInt("Vibration", c.stored);
        pulses.clear();
        HapticRecorder recorder;
        Haptics::Play(HapticPreset::Success);
        Haptics::Play(HapticPreset::Failure);
        EXPECT_EQ(Haptics::IsOn(), c.plays);
        EXPECT_EQ(recorder.Played().size(), c.plays ? 2u : 0u);
        EXPECT_EQ(pulses.size(), c.plays ? 2u : 0u);
        if (c.plays) {
            EXPECT_EQ(recorder.Played(), (std::vector{HapticPreset::Success, HapticPreset::Failure}));
            EXPECT_EQ(pulses[0], Haptics::PulseOf(HapticPreset::Success));
            EXPECT_EQ(pulses[1], Haptics::PulseOf(HapticPreset::Failure));
        }
    }
}

// Of the four calls to Play, the first and the last get through. The second comes right after
// switching off, and the third shows that the stored 0 outlives reopening Prefs.
TEST_F(HapticsTest, SwitchingOffMidGameTakesEffectAtOnceAndIsKept) {
    HapticRecorder recorder;
    Haptics::Play(HapticPreset::Success);
    Haptics::SetOn(false);
    Haptics::Play(HapticPreset::Success);
    EXPECT_EQ(Prefs::GetInt("Vibration", -1), 0);
    Prefs::Reopen();  // as after a restart
    Haptics::Play(HapticPreset::Failure);
    EXPECT_EQ(recorder.Played().size(), 1u);
    Haptics::SetOn(true);
    Haptics::Play(HapticPreset::Failure);
    EXPECT_EQ(recorder.Played(), (std::vector{HapticPreset::Success, HapticPreset::Failure}));
    EXPECT_EQ(pulses.size(), 2u);
}

TEST_F(HapticsTest, NoDeviceIsSilentlyNothing) {
    // SDL's own device on a machine without a vibrator or rumble: the call goes through quietly.
    Haptics::SetDevice(nullptr);
    // The recorder counts presets that pass the vibration switch, not what a device did with them,
    // so both calls are still recorded here.
    HapticRecorder recorder;
    Haptics::Play(HapticPreset::Failure);
    Haptics::Play(HapticPreset::Success);
    EXPECT_EQ(recorder.Played().size(), 2u);
    // Failure is felt more than success.
    EXPECT_GT(Haptics::PulseOf(HapticPreset::Failure).milliseconds,
              Haptics::PulseOf(HapticPreset::Success).milliseconds);
}
