#include "screens/VibrationToggle.h"

#include "platform/haptics/Haptics.h"

namespace Tarnwell::Template {

void VibrationToggle::Created() {
    Show();
}

void VibrationToggle::Toggle() {
    Platform::Haptics::SetOn(!Platform::Haptics::IsOn());
    // Switched on, a tap answers with the feel of it.
    if (Platform::Haptics::IsOn()) Platform::Haptics::Play(Platform::HapticPreset::Selection);
    Show();
}

void VibrationToggle::Show() {
    if (label) label->text = Platform::Haptics::IsOn() ? onText : offText;
}

}  // namespace Tarnwell::Template
