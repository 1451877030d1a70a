#include "gameplay/MultiplierLook.h"

#include <algorithm>
#include <cctype>

namespace Punchrun {

int MultiplierLook::ValueOf(const std::string& text) {
    int value = 0;
    bool digits = false;
    for (char c : text) {
        if (std::isdigit(static_cast<unsigned char>(c))) {
            digits = true;
            value = std::min(value * 10 + (c - '0'), 1000000);
        } else if (digits) {
            break;
        }
    }
    return value;
}

glm::vec4 MultiplierLook::ColorFor(int value) const {
    if (colors.empty()) return glm::vec4(0.0f);
    const int index = std::clamp(value - 2, 0, static_cast<int>(colors.size()) - 1);
    return colors[static_cast<size_t>(index)];
}

void MultiplierLook::FirstFrame() {
    if (label) _baseSize = label->fontSize;
}

void MultiplierLook::LateFrameStep() {
    if (!label) return;
    const int value = ValueOf(label->text);
    if (value <= 0) return;
    label->outlineColor = ColorFor(value);
    label->fontSize = _baseSize * (1.0f + growPerStep * static_cast<float>(std::max(value - 2, 0)));
}

}  // namespace Punchrun
