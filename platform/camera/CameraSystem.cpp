/*
 * Keeps the lists of enabled virtual cameras and of brains, and drives both once per frame. Step
 * moves the cameras first and runs the brains second, so a brain reads poses of the current frame,
 * also for the two ends of a blend. Both lists hold Refs, so an entry whose component has died is
 * skipped on reading and erased later.
 */
#include "platform/camera/CameraSystem.h"

#include <algorithm>

#include "platform/camera/CameraBrain.h"
#include "platform/camera/VirtualCamera.h"

namespace Platform {

namespace {

template <class T>
void AddOnce(std::vector<Ref<T>>& list, T& item) {
    // A component that joins twice keeps its first place in the list, so it is stepped once per
    // frame.
    for (auto& r : list)
        if (r.TryGet() == &item) return;
    list.emplace_back(&item);
}

template <class T>
void Drop(std::vector<Ref<T>>& list, T& item) {
    // Dead entries are swept out along with the item, and remove_if keeps the survivors in joining
    // order.
    list.erase(std::remove_if(list.begin(), list.end(),
                              [&](const Ref<T>& r) { return !r.Alive() || r.Raw() == &item; }),
               list.end());
}

}  // namespace

void CameraSystem::AddCamera(VirtualCamera& camera) {
    AddOnce(_cameras, camera);
}
void CameraSystem::RemoveCamera(VirtualCamera& camera) {
    Drop(_cameras, camera);
}
void CameraSystem::AddBrain(CameraBrain& brain) {
    AddOnce(_brains, brain);
}
void CameraSystem::RemoveBrain(CameraBrain& brain) {
    Drop(_brains, brain);
}

std::vector<VirtualCamera*> CameraSystem::Cameras() const {
    std::vector<VirtualCamera*> out;
    for (auto& r : _cameras)
        if (VirtualCamera* c = r.TryGet()) out.push_back(c);
    return out;
}

void CameraSystem::Step(World& world) {
    const float dt = world.Time().deltaTime;
    // clear() keeps the vector's capacity, so refilling it allocates only when there are more
    // cameras than before.
    _stepCameras.clear();
    ForEachCamera([this](VirtualCamera* c) { _stepCameras.push_back(c); });
    for (VirtualCamera* c : _stepCameras) c->UpdateState(dt);
    _stepBrains.clear();
    for (auto& r : _brains)
        if (CameraBrain* b = r.TryGet()) _stepBrains.push_back(b);
    for (CameraBrain* b : _stepBrains) b->EngineStep(world);
}

void CameraSystem::ObjectsDestroyed(World&) {
    _cameras.erase(std::remove_if(_cameras.begin(), _cameras.end(), [](auto& r) { return !r.Alive(); }),
                   _cameras.end());
    _brains.erase(std::remove_if(_brains.begin(), _brains.end(), [](auto& r) { return !r.Alive(); }),
                  _brains.end());
}

}  // namespace Platform
