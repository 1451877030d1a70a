/*
 * Samples the path at the point nearest a source transform and keeps the whole sample in _result,
 * which Percent and Result read. With a path set, enabling projects at once, so both are current
 * before the first frame step.
 */
#include "platform/spline/SplineProjector.h"

#include "platform/core/World.h"
#include "platform/spline/SplineSystems.h"

namespace Platform {

// The system that steps every SplineProjector is compiled here, where the component is complete.
template class PathUserSystem<SplineProjector>;

void SplineProjector::Project() {
    const SplinePath* p = path.TryGet();
    // Without a path the last _result stays as it was.
    if (!p) return;
    Transform* t = target.TryGet();
    Transform& own = GetTransform();
    const Transform& source = t ? *t : own;
    const glm::vec3 at = source.Position();
    _result = _memo.Get(*p, at, [&] { return p->ProjectSample(at); });
    // Moving its own object when that is also the source would change the next projection's input.
    if (applyPosition && t && t != &own) {
        if (applyRotation)
            own.SetPositionAndRotation(_result.position, _result.rotation);
        else
            own.SetPosition(_result.position);
    }
}

void SplineProjector::Enabled() {
    GetWorld().EnsureSystem<SplineProjectorSystem>(Slots::SplineProjectors).Add(*this);
    Project();
}

void SplineProjector::Disabled() {
    if (auto* s = GetWorld().GetSystem<SplineProjectorSystem>()) s->Remove(*this);
}

void SplineProjector::EngineStep(World&) {
    Project();
}

}  // namespace Platform
