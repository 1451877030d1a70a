/*
 * Copies the physics system's collider outlines into a line list each frame and draws them with
 * the main camera's matrices. Install may be called repeatedly, as it returns the overlay already
 * registered with the render system.
 */
#include "platform/app/PhysicsDebugOverlay.h"

#include <memory>

#include "platform/core/Object.h"
#include "platform/core/World.h"
#include "platform/physics/PhysicsSystem.h"
#include "platform/render/Camera.h"

namespace Platform {

PhysicsDebugOverlay& PhysicsDebugOverlay::Install(World& world) {
    RenderSystem& render = RenderSystem::Install(world);
    if (auto* existing = render.FindOverlay<PhysicsDebugOverlay>()) return *existing;
    auto& overlay =
        render.AdoptOverlay(std::make_unique<PhysicsDebugOverlay>(world), OverlayOrder::WorldLines);
    // AdoptOverlay's result is cast back to the type just created above.
    return static_cast<PhysicsDebugOverlay&>(overlay);
}

void PhysicsDebugOverlay::DrawOverlay(RenderDevice& device, glm::ivec2 screenSize) {
    _lines.Clear();
    // Looked up each frame rather than made: the overlay must not add a physics system to a
    // world that has no colliders.
    const PhysicsSystem* physics = _world.GetSystem<PhysicsSystem>();
    const Camera* camera = Camera::MainOf(_world);
    // The list was cleared before this check, so Lines() is empty after a frame that draws
    // nothing.
    if (!physics || !camera || screenSize.x <= 0 || screenSize.y <= 0) return;
    float aspect = static_cast<float>(screenSize.x) / static_cast<float>(screenSize.y);
    // Applied right to left: world to view, then projection.
    _lines.viewProjection = camera->ProjectionMatrix(aspect) * camera->ViewMatrix();
    for (const DebugLine& l : physics->ColliderOutlines())
        _lines.segments.push_back({l.from, l.to, l.colour});
    device.DrawLines(_lines, screenSize);
}

}  // namespace Platform
