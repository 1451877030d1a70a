// The start screen's sound and vibration switches: a button's "Toggle" flips the stored choice
// and the label shows it; a switch made on a stored choice shows that one from the start.
#include <gtest/gtest.h>

#include <memory>
#include <type_traits>
#include <vector>

#include "platform/audio/Audio.h"
#include "platform/core/BoundMethod.h"
#include "platform/core/World.h"
#include "platform/haptics/Haptics.h"
#include "platform/io/DataDirectory.h"
#include "platform/io/KeyValueStore.h"
#include "platform/scene/ComponentRegistry.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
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

// OFF looks unlike ON beyond its words: the plate, the label's colour and the knob's end all change,
// and go back when it is switched on again, for both switches.
TEST_F(StartScreenToggles, OffIsDrawnDifferentlyFromOn) {
    struct Parts {
        OnOffSwitch* toggle;
        Platform::Text* label;
        Platform::Image* plate;
        Platform::RectTransform* knob;
    };
    auto make = [&](auto* tag, const char* name) {
        using T = std::remove_pointer_t<decltype(tag)>;
        Platform::Object& ui = world.CreateObject(name);
        auto& plate = ui.AddComponent<Platform::Image>();
        auto& label = world.CreateObject("Label", &ui.GetTransform()).AddComponent<Platform::Text>();
        auto& knob = world.CreateObject("Knob", &ui.GetTransform()).AddComponent<Platform::RectTransform>();
        auto& toggle = ui.AddComponent<T>();
        toggle.label.Reset(&label);
        toggle.background.Reset(&plate);
        toggle.knob.Reset(&knob);
        toggle.Created();
        return Parts{&toggle, &label, &plate, &knob};
    };
    for (Parts p : {make(static_cast<SoundToggle*>(nullptr), "Sound"),
                    make(static_cast<VibrationToggle*>(nullptr), "Vibration")}) {
        SCOPED_TRACE(p.toggle->TypeName());
        EXPECT_EQ(p.plate->color, p.toggle->onColor);
        EXPECT_EQ(p.label->color, p.toggle->onTextColor);
        EXPECT_EQ(p.knob->anchorMin.x, 1.0f);
        ASSERT_TRUE(Platform::MethodRegistry::Invoke(*p.toggle, "Toggle"));
        EXPECT_EQ(p.plate->color, p.toggle->offColor);
        EXPECT_NE(p.toggle->offColor, p.toggle->onColor);
        EXPECT_EQ(p.label->color, p.toggle->offTextColor);
        EXPECT_EQ(p.knob->anchorMin.x, 0.0f);
        EXPECT_EQ(p.knob->anchorMax.x, 0.0f);
        ASSERT_TRUE(Platform::MethodRegistry::Invoke(*p.toggle, "Toggle"));
        EXPECT_EQ(p.plate->color, p.toggle->onColor);
        EXPECT_EQ(p.knob->anchorMax.x, 1.0f);
    }
}

}  // namespace
}  // namespace Tarnwell::Template::Tests
