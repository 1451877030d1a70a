#include "screens/VibrationToggle.h"

#include "platform/haptics/Haptics.h"

namespace Tarnwell::Template {

bool VibrationToggle::IsOn() const { return Platform::Haptics::IsOn(); }

void VibrationToggle::SetOn(bool on) {
    Platform::Haptics::SetOn(on);
    // Switched on, a tap answers with the feel of it.
    if (on) Platform::Haptics::Play(Platform::HapticPreset::Selection);
}

}  // namespace Tarnwell::Template
