#pragma once
// --physics-debug: the outline of every collider, drawn over the main camera's image after the
// cameras and under the UI, with no depth test, so colliders inside or behind meshes (and those
// with no mesh at all: triggers, invisible walls) show too. The colours are the physics system's:
// static green, dynamic white, kinematic blue, triggers yellow.
//
// The world's render system owns the overlay and draws it each frame; a world without a physics
// system or without a camera draws no lines. The main camera is the one tagged "MainCamera", else
// the first live camera, as Camera::Main picks it, but in the overlay's own world.
#include "platform/render/RenderDevice.h"
#include "platform/render/RenderSystem.h"

namespace Platform {

class World;

class PhysicsDebugOverlay final : public RenderOverlay {
public:
    // The world's overlay, made and handed to its render system the first time.
    static PhysicsDebugOverlay& Install(World& world);

    explicit PhysicsDebugOverlay(World& world) : _world(world) {}
    void DrawOverlay(RenderDevice& device, glm::ivec2 screenSize) override;

    // What the last frame drew (tests, tools).
    const LineDrawList& Lines() const { return _lines; }

private:
    World& _world;
    LineDrawList _lines;  // kept from frame to frame: its storage is reused
};

}  // namespace Platform
