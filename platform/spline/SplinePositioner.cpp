/*
 * Turns a stored percent into a place on the path: setting the percent, enabling and the system's
 * frame step all end in EngineStep, which samples through the memo and writes the transform.
 */
#include "platform/spline/SplinePositioner.h"

#include <algorithm>

#include "platform/core/Transform.h"
#include "platform/core/World.h"
#include "platform/spline/SplineSystems.h"

namespace Platform {

// The system that steps every SplinePositioner is compiled here, where the component is complete.
template class PathUserSystem<SplinePositioner>;

void SplinePositioner::SetPercent(double percent) {
    // std::clamp would let NaN through, so NaN becomes 0 first; 1.3 becomes 1.
    _percent = std::clamp(percent == percent ? percent : 0.0, 0.0, 1.0);
    EngineStep(GetWorld());
}

void SplinePositioner::Enabled() {
    GetWorld().EnsureSystem<SplinePositionerSystem>(Slots::SplinePositioners).Add(*this);
    // Reflect exposes _percent directly, so a value written that way is clamped here.
    SetPercent(_percent);
}

void SplinePositioner::Disabled() {
    if (auto* s = GetWorld().GetSystem<SplinePositionerSystem>()) s->Remove(*this);
}

void SplinePositioner::EngineStep(World&) {
    const SplinePath* p = path.TryGet();
    if (!p) return;
    const SplineSample& s = _memo.Get(*p, _percent, [&] { return p->Evaluate(_percent); });
    if (applyRotation)
        GetTransform().SetPositionAndRotation(s.position, s.rotation);
    else
        GetTransform().SetPosition(s.position);
}

}  // namespace Platform
