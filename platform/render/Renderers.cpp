// The renderer components' small bodies, kept together.
#include "platform/core/Object.h"
#include "platform/core/World.h"
#include "platform/render/Camera.h"
#include "platform/render/Light.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/RenderSettings.h"
#include "platform/render/RenderSystem.h"
#include "platform/render/SkinnedMeshRenderer.h"

namespace Platform {

void Renderer::Created() {
    GetWorld().EnsureSystem<RenderSystem>(Slots::Render);
}
void Camera::Created() {
    GetWorld().EnsureSystem<RenderSystem>(Slots::Render);
}
void Light::Created() {
    GetWorld().EnsureSystem<RenderSystem>(Slots::Render);
}
void RenderSettings::Created() {
    GetWorld().EnsureSystem<RenderSystem>(Slots::Render);
}

void MeshRenderer::Collect(const Camera&, DrawCollector& out) const {
    if (!mesh || !material) return;
    out.Add(*mesh, *material, GetTransform().LocalToWorld(), glm::vec4(1.0f), castShadows);
}

// Adds one item per body part, placed by its bone's world matrix rather than by this object's own
// transform. Without a material nothing is drawn at all.
void SkinnedMeshRenderer::Collect(const Camera&, DrawCollector& out) const {
    if (!material) return;
    for (const Part& part : parts) {
        Transform* bone = part.bone.TryGet();
        // The bone is tested first because the last check dereferences it. A skipped part leaves
        // the others drawn.
        if (!bone || !part.mesh || !bone->GetObject().ActiveInHierarchy()) continue;
        out.Add(*part.mesh, *material, bone->LocalToWorld(), glm::vec4(1.0f), castShadows);
    }
}

// Only counts what a real device would draw. With shadows on, one caster batch and opaque batches
// of 5 and 3 instances, it adds 2 passes, 3 draw calls and 8 instances.
void NullDevice::DrawCamera(const CameraPass& pass, RenderTexture&) {
    ++stats.passes;
    if (pass.lighting.shadows && !pass.shadowCasters.empty()) ++stats.passes;
    for (const auto* list : {&pass.shadowCasters, &pass.opaque, &pass.transparent})
        for (const DrawBatch& b : *list) {
            ++stats.drawCalls;
            // Casters are left out here, or an object that is both drawn and casting would count
            // twice.
            if (list != &pass.shadowCasters) stats.instances += static_cast<int>(b.count);
        }
}

}  // namespace Platform
