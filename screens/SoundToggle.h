#pragma once
// The start screen's sound switch: turns the game's sound on or off (kept under "Sound").
#include "screens/OnOffSwitch.h"

namespace Tarnwell::Template {

class SoundToggle : public OnOffSwitch {
public:
    SoundToggle() : OnOffSwitch("SOUND ON", "SOUND OFF") {}
    std::string TypeName() const override { return "SoundToggle"; }

protected:
    bool IsOn() const override;
    void SetOn(bool on) override;
};

}  // namespace Tarnwell::Template
