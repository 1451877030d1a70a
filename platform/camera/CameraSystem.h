#pragma once
// Frame step 9 (Slots::CameraBrain): updates every live virtual camera, then every brain.
#include <vector>

#include "platform/core/Ref.h"
#include "platform/core/World.h"

namespace Platform {

class VirtualCamera;
class CameraBrain;

class CameraSystem : public EngineSystem {
public:
    void AddCamera(VirtualCamera& camera);
    void RemoveCamera(VirtualCamera& camera);
    void AddBrain(CameraBrain& brain);
    void RemoveBrain(CameraBrain& brain);
    // Live virtual cameras, in the order they joined.
    std::vector<VirtualCamera*> Cameras() const;
    // The same cameras handed to f one by one, without a copy of the list (a brain looks for the
    // best camera every frame); f must not add or remove cameras.
    template <class F>
    void ForEachCamera(F&& f) const {
        for (auto& r : _cameras)
            if (VirtualCamera* c = r.TryGet()) f(c);
    }
    uint64_t NextLiveOrder() { return ++_liveOrder; }

    void Step(World& world) override;
    void ObjectsDestroyed(World&) override;

private:
    std::vector<Ref<VirtualCamera>> _cameras;
    std::vector<Ref<CameraBrain>> _brains;
    // What one Step works through, taken before the first camera moves; kept between frames so
    // that a frame allocates nothing.
    std::vector<VirtualCamera*> _stepCameras;
    std::vector<CameraBrain*> _stepBrains;
    uint64_t _liveOrder = 0;
};

}  // namespace Platform
