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
    uint64_t NextLiveOrder() { return ++_liveOrder; }

    void Step(World& world) override;
    void ObjectsDestroyed(World&) override;

private:
    std::vector<Ref<VirtualCamera>> _cameras;
    std::vector<Ref<CameraBrain>> _brains;
    uint64_t _liveOrder = 0;
};

}  // namespace Platform
