/*
 * Each step turns speed times frame time into a new percent through SplinePath::Travel, then
 * writes the sampled position, and optionally the rotation, to the transform. Enabling registers
 * the component with the world's system and places it at once; disabling takes it out again.
 */
#include "platform/spline/SplineFollower.h"

#include <algorithm>

#include "platform/core/Transform.h"
#include "platform/core/World.h"
#include "platform/spline/SplineSystems.h"

namespace Platform {

// The system that steps every SplineFollower is compiled here, where the component is complete.
template class PathUserSystem<SplineFollower>;

void SplineFollower::SetPercent(double percent) {
    // NaN is the one value unequal to itself, so it alone becomes 0; 1.3 or -0.2 is stored
    // unchanged and clamped only when the path evaluates it.
    _percent = percent == percent ? percent : 0.0;
    if (const SplinePath* p = path.TryGet()) Place(*p);
}

bool SplineFollower::AtEnd() const {
    return followSpeed >= 0.0f ? _percent >= 1.0 : _percent <= 0.0;
}

void SplineFollower::Enabled() {
    GetWorld().EnsureSystem<SplineFollowerSystem>(Slots::SplineFollowers).Add(*this);
    SetPercent(_percent);
}

void SplineFollower::Disabled() {
    if (auto* s = GetWorld().GetSystem<SplineFollowerSystem>()) s->Remove(*this);
}

void SplineFollower::EngineStep(World& world) {
    const SplinePath* p = path.TryGet();
    if (!p || !follow) return;
    _percent = p->Travel(_percent, double(followSpeed) * world.Time().deltaTime);
    Place(*p);
}

void SplineFollower::Place(const SplinePath& p) {
    SplineSample s = p.Evaluate(_percent);
    if (applyRotation)
        GetTransform().SetPositionAndRotation(s.position, s.rotation);
    else
        GetTransform().SetPosition(s.position);
}

}  // namespace Platform
