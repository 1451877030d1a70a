#pragma once
// Holds its object at an authored percent of a path (finish lines, lesson marks): placed when it
// is enabled, when the percent is set, and each frame in step 6 (so it follows a moving path).
#include "platform/core/Component.h"
#include "platform/core/Ref.h"
#include "platform/spline/SplinePath.h"

namespace Platform {

class World;

class SplinePositioner : public Component {
public:
    Ref<SplinePath> path;
    bool applyRotation = true;

    double Percent() const { return _percent; }
    void SetPercent(double percent);

    void Enabled() override;
    void Disabled() override;
    void EngineStep(World& world);

    template <class V>
    void Reflect(V& v) {
        v("path", path);
        v("percent", _percent);
        v("applyRotation", applyRotation);
    }

private:
    double _percent = 0.0;
    PathSampleMemo<double> _memo;  // by percent
};

}  // namespace Platform
