#include "screens/SoundToggle.h"

#include "platform/audio/Audio.h"

namespace Tarnwell::Template {

void SoundToggle::Created() {
    // The stored choice, whether or not a device is open: the label never lies about the key.
    Show();
}

void SoundToggle::Toggle() {
    Platform::Audio::SetSoundOn(!Platform::Audio::SoundOn());
    Show();
}

void SoundToggle::Show() {
    if (label) label->text = Platform::Audio::SoundOn() ? onText : offText;
}

}  // namespace Tarnwell::Template
