#pragma once
// How a floating multiplier label ("X 2", "X 3", ...) reads over the track: its outline takes a
// colour by the value it shows (warmer and stronger as the multiplier climbs) and its type grows a
// little with each step, so a row of labels reads as a rising count even from arm's length. The
// label's own text and fill are the enemy's to set; this only adds the look, to the label on its
// own object (labels are copies of a template, so it names no other object).
#include <memory>
#include <vector>

#include <glm/vec4.hpp>

#include "platform/core/Component.h"
#include "platform/core/Object.h"
#include "platform/ui/Text.h"

namespace Punchrun {

class MultiplierLook : public Platform::Component {
public:
    // scene: outline colours for "X 2", "X 3", ...; values past the end take the last one.
    std::vector<glm::vec4> colors;
    float growPerStep = 0.08f;  // scene: extra type size per step above 2, as a share

    void LateFrameStep() override;

    // The number a label text such as "X 4" shows; 0 when it shows none.
    static int ValueOf(const std::string& text);
    // The outline colour for a value (none when there are no colours).
    glm::vec4 ColorFor(int value) const;

    std::unique_ptr<Platform::Component> Clone() const override { return std::make_unique<MultiplierLook>(*this); }

    template <class V>
    void Reflect(V& v) {
        v("colors", colors);
        v("growPerStep", growPerStep);
    }

private:
    float _baseSize = 0.0f;
};

}  // namespace Punchrun
