#pragma once
// Each frame (step 6, after followers and positioners have moved) finds the percent of the point
// on its path nearest to its target's world position: the target transform, or its own object
// when no target is set. With applyPosition (and a target other than its own object) it also
// places its own object on that point.
#include "platform/core/Component.h"
#include "platform/core/Ref.h"
#include "platform/core/Transform.h"
#include "platform/spline/SplinePath.h"

namespace Platform {

class World;

class SplineProjector : public Component {
public:
    Ref<SplinePath> path;
    Ref<Transform> target;
    bool applyPosition = false;
    bool applyRotation = false;

    double Percent() const { return _result.percent; }
    const SplineSample& Result() const { return _result; }
    // Projects now instead of waiting for the frame's step.
    void Project();

    void Enabled() override;
    void Disabled() override;
    void EngineStep(World& world);

    template <class V>
    void Reflect(V& v) {
        v("path", path);
        v("target", target);
        v("applyPosition", applyPosition);
        v("applyRotation", applyRotation);
    }

private:
    SplineSample _result;
    PathSampleMemo<glm::vec3> _memo;  // by the source's world position
};

}  // namespace Platform
