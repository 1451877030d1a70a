#pragma once
// The win screen's summary, big and at once: "+N", the coins this level pays in all, and "× M",
// the multiplier the final punch reached. The counter in the corner still counts the bonus in
// coin by coin at its own pace; the summary shows where it will end (the coins already counted
// and those still due), so it never changes while the counter climbs.
#include <memory>
#include "platform/core/Component.h"
#include "platform/core/Ref.h"
#include "platform/ui/Text.h"

namespace Punchrun {

class WinSummary : public Platform::Component {
public:
    Platform::Ref<Platform::Text> total;       // scene: shows "+N"
    Platform::Ref<Platform::Text> multiplier;  // scene: shows "× M"
    float popSeconds = 0.35f;                  // scene: how long the two take to grow in

    void FrameStep() override;

    std::unique_ptr<Platform::Component> Clone() const override { return std::make_unique<WinSummary>(*this); }

    template <class V>
    void Reflect(V& v) {
        v("total", total);
        v("multiplier", multiplier);
        v("popSeconds", popSeconds);
    }

private:
    float _shown = 0.0f;  // seconds since the summary appeared
};

}  // namespace Punchrun
