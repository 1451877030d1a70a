/*
 * Passes the switch's reads and writes straight to Platform::Audio, keeping no copy here.
 */
#include "screens/SoundToggle.h"

#include "platform/audio/Audio.h"

namespace Tarnwell::Template {

bool SoundToggle::IsOn() const { return Platform::Audio::SoundOn(); }

void SoundToggle::SetOn(bool on) { Platform::Audio::SetSoundOn(on); }

}  // namespace Tarnwell::Template
