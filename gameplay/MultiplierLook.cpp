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

void MultiplierLook::LateFrameStep() {
    Platform::Text* label = GetObject().GetComponent<Platform::Text>();
    if (!label) return;
    // Taken at the first step, not in FirstFrame: a label made during a frame has its late step
    // in that same frame, before its first frame comes.
    if (_baseSize <= 0.0f) _baseSize = label->fontSize;
    const int value = ValueOf(label->text);
    if (value <= 0) return;
    label->outlineColor = ColorFor(value);
    label->fontSize = _baseSize * (1.0f + growPerStep * static_cast<float>(std::max(value - 2, 0)));
}

}  // namespace Punchrun
