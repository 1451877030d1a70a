#pragma once
// The start screen's vibration switch: turns vibration on or off (kept under "Vibration").
#include "screens/OnOffSwitch.h"

namespace Tarnwell::Template {

class VibrationToggle : public OnOffSwitch {
public:
    VibrationToggle() : OnOffSwitch("VIBRATION ON", "VIBRATION OFF") {}
    std::string TypeName() const override { return "VibrationToggle"; }

protected:
    bool IsOn() const override;
    void SetOn(bool on) override;
};

}  // namespace Tarnwell::Template
