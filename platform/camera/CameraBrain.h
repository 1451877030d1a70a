#pragma once
// The brain on the rendering camera's object: each frame (step 9) it shows the live virtual
// camera of the highest priority (among equals, the one that went live last) by writing this
// object's position and rotation and the Camera's fieldOfView on the same object.
//
// When another virtual camera takes over it blends over blendTime seconds (a cut when ≤ 0, and
// for the first camera the brain ever shows) with an ease-in-out (3t² − 2t³) of position
// (linear), rotation (spherical) and field of view. The blend starts from the camera that was
// showing, which keeps moving during the blend; a switch in the middle of a blend starts from
// the pose shown at that moment. Blends run in scaled time unless ignoreTimeScale is set.
// With no live virtual camera the brain leaves the camera where it is.
#include "platform/camera/VirtualCamera.h"
#include "platform/core/Component.h"
#include "platform/core/Ref.h"

namespace Platform {

class World;

class CameraBrain : public Component {
public:
    float blendTime = 2.0f;
    bool ignoreTimeScale = false;

    VirtualCamera* LiveCamera() const { return _live.TryGet(); }
    bool IsBlending() const { return _blending; }
    // 0 at the start of a blend, 1 when the live camera is shown alone.
    float BlendProgress() const;
    const CameraPose& Output() const { return _output; }

    void Enabled() override;
    void Disabled() override;
    // Called by the brain's system after every virtual camera has updated.
    void EngineStep(World& world);

    template <class V>
    void Reflect(V& v) {
        v("blendTime", blendTime);
        v("ignoreTimeScale", ignoreTimeScale);
    }

private:
    Ref<VirtualCamera> _live;
    Ref<VirtualCamera> _from;  // empty while blending from a frozen pose
    CameraPose _fromPose;
    CameraPose _output;
    bool _blending = false;
    bool _hasOutput = false;
    float _elapsed = 0.0f;
    float _duration = 0.0f;
};

}  // namespace Platform
