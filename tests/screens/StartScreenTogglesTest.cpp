// The start screen's sound and vibration switches: a button's "Toggle" flips the stored choice
// and the label shows it; a switch made on a stored choice shows that one from the start.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "platform/audio/Audio.h"
#include "platform/core/BoundMethod.h"
#include "platform/core/World.h"
#include "platform/haptics/Haptics.h"
#include "platform/io/DataDirectory.h"
#include "platform/io/KeyValueStore.h"
#include "platform/scene/ComponentRegistry.h"
#include "platform/ui/Text.h"
#include "screens/ScreenComponents.h"
#include "screens/SoundToggle.h"
#include "screens/VibrationToggle.h"
#include "tests/support/TestSupport.h"

namespace Tarnwell::Template::Tests {
namespace {

// Vibrations go nowhere: no test needs a vibrator.
class NoDevice : public Platform::HapticDevice {
public:
    bool Rumble(const Platform::HapticPulse&) override { return true; }
};

class StartScreenToggles : public testing::Test {
protected:
    void SetUp() override {
        Platform::DataDirectory::Set((_dir.Path() / "data").string());
        RegisterScreenComponents();
        Platform::Haptics::SetDevice(std::make_unique<NoDevice>());
    }
    void TearDown() override {
        Platform::Haptics::SetDevice(nullptr);
        Platform::DataDirectory::Reset();
    }

    // A switch of type T with its label, as a start screen holds it.
    template <class T>
    std::pair<T*, Platform::Text*> MakeSwitch(const char* name) {
        Platform::Object& ui = world.CreateObject(name);
        auto& label = ui.AddComponent<Platform::Text>();
        auto& toggle = ui.AddComponent<T>();
        toggle.label.Reset(&label);
        toggle.Created();  // as a loaded scene runs it, with the label already set
        return {&toggle, &label};
    }

    TestSupport::TempDir _dir;
    Platform::World world;
};

TEST_F(StartScreenToggles, SoundToggleFlipsTheSoundKeyAndItsLabel) {
    auto [toggle, label] = MakeSwitch<SoundToggle>("Sound");
    EXPECT_EQ(label->text, "SOUND ON");  // no key yet: on
    EXPECT_EQ(Platform::Prefs::GetInt("Sound", -1), -1);

    ASSERT_TRUE(Platform::MethodRegistry::Invoke(*toggle, "Toggle"));
    EXPECT_EQ(Platform::Prefs::GetInt("Sound", -1), 0);
    EXPECT_FALSE(Platform::Audio::SoundOn());
    EXPECT_EQ(label->text, "SOUND OFF");

    ASSERT_TRUE(Platform::MethodRegistry::Invoke(*toggle, "Toggle"));
    EXPECT_EQ(Platform::Prefs::GetInt("Sound", -1), 1);
    EXPECT_TRUE(Platform::Audio::SoundOn());
    EXPECT_EQ(label->text, "SOUND ON");
}

TEST_F(StartScreenToggles, VibrationToggleFlipsTheVibrationKeyAndItsLabel) {
    Platform::HapticRecorder felt;
    auto [toggle, label] = MakeSwitch<VibrationToggle>("Vibration");
    EXPECT_EQ(label->text, "VIBRATION ON");

    ASSERT_TRUE(Platform::MethodRegistry::Invoke(*toggle, "Toggle"));
    EXPECT_EQ(Platform::Prefs::GetInt(Platform::Haptics::kPrefsKey, -1), 0);
    EXPECT_EQ(label->text, "VIBRATION OFF");
    EXPECT_TRUE(felt.Played().empty());

    ASSERT_TRUE(Platform::MethodRegistry::Invoke(*toggle, "Toggle"));
    EXPECT_EQ(Platform::Prefs::GetInt(Platform::Haptics::kPrefsKey, -1), 1);
    EXPECT_EQ(label->text, "VIBRATION ON");
    // Switched back on, the tap is felt.
    EXPECT_EQ(felt.Played(), std::vector<Platform::HapticPreset>{Platform::HapticPreset::Selection});
}

TEST_F(StartScreenToggles, ASwitchShowsTheStoredChoiceFromTheStart) {
    Platform::Prefs::SetInt("Sound", 0);
    Platform::Prefs::SetInt(Platform::Haptics::kPrefsKey, 0);
    auto sound = MakeSwitch<SoundToggle>("Sound");
    auto vibration = MakeSwitch<VibrationToggle>("Vibration");
    EXPECT_EQ(sound.second->text, "SOUND OFF");
    EXPECT_EQ(vibration.second->text, "VIBRATION OFF");
    // Content names both by their registered types.
    EXPECT_NE(Platform::ComponentRegistry::Find("SoundToggle"), nullptr);
    EXPECT_NE(Platform::ComponentRegistry::Find("VibrationToggle"), nullptr);
}

}  // namespace
}  // namespace Tarnwell::Template::Tests
