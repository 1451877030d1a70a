#pragma once
// Draws one mesh at its object's transform. Renderers with the same mesh and material are drawn
// together with one instanced call.
#include "platform/render/Renderer.h"

namespace Platform {

class MeshRenderer : public Renderer {
public:
    std::shared_ptr<Mesh> mesh;

    void Collect(const Camera& camera, DrawCollector& out) const override;

    template <class V>
    void Reflect(V& v) {
        v("mesh", mesh);
        v("material", material);
        v("castShadows", castShadows);
    }
    std::unique_ptr<Component> Clone() const override { return std::make_unique<MeshRenderer>(*this); }
};

}  // namespace Platform
