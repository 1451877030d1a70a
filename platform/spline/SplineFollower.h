#pragma once
// Carries its object along a path: each frame (step 6) a following follower moves followSpeed
// world units along the path (negative: backwards) in scaled time, and places its object at the
// new percent facing the path's tangent. It stops at either end and stays there.
//
// SetPercent places the object at once, whether or not the follower is following; it fires
// nothing. It keeps the value as given (NaN counts as 0), so a caller pushing the follower back
// can see that it went past the start; the object is placed at the value clamped to [0, 1], and
// the follower's own motion starts from the clamped value. A follower without a live path does
// nothing.
#include "platform/core/Component.h"
#include "platform/core/Ref.h"
#include "platform/spline/SplinePath.h"

namespace Platform {

class World;

class SplineFollower : public Component {
public:
    Ref<SplinePath> path;
    bool follow = true;         // moves by itself each frame
    float followSpeed = 1.0f;   // world units per second along the path
    bool applyRotation = true;  // turn the object to face the tangent (up along the path's up)

    double Percent() const { return _percent; }
    void SetPercent(double percent);
    // True once the follower stands at the end it is heading for.
    bool AtEnd() const;

    void Enabled() override;
    void Disabled() override;
    void EngineStep(World& world);

    template <class V>
    void Reflect(V& v) {
        v("path", path);
        v("follow", follow);
        v("followSpeed", followSpeed);
        v("percent", _percent);
        v("applyRotation", applyRotation);
    }

private:
    void Place(const SplinePath& p);
    double _percent = 0.0;
};

}  // namespace Platform
