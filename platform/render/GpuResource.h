#pragma once
// What a GPU device keeps for a CPU-side asset (a shader's program, a mesh's buffers, a texture).
//
// Assets are decoded anywhere (scene loads run on a worker) and hold only CPU data; the device
// creates their GPU side lazily on the main thread the first time they are drawn. Each GPU object
// remembers the device generation it belongs to: after a context is closed and another opened,
// stale objects are simply remade. Releasing never calls GL from the thread that drops the last
// reference: the names go onto a queue the live device drains at the start of its next frame.
#include <cstdint>
#include <memory>

namespace Platform {

class GpuResource {
public:
    virtual ~GpuResource() = default;
    uint64_t generation = 0;
};

// The generation of the GL device now alive (0 when none). Every new GL device takes a new one.
uint64_t CurrentGpuGeneration();

// Holds an asset's GPU side; copying an asset never shares it.
class GpuSlot {
public:
    GpuSlot() = default;
    GpuSlot(const GpuSlot&) {}
    GpuSlot& operator=(const GpuSlot&) { return *this; }

    template <class T>
    T* Get() const {
        auto* r = static_cast<T*>(_resource.get());
        return r && r->generation == CurrentGpuGeneration() && r->generation != 0 ? r : nullptr;
    }
    void Set(std::unique_ptr<GpuResource> r) const { _resource = std::move(r); }
    void Reset() const { _resource.reset(); }

private:
    mutable std::unique_ptr<GpuResource> _resource;
};

}  // namespace Platform
