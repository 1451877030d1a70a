#pragma once
// A character's renderer: every body part (a mesh following a bone of the rig) is drawn with the
// one material of this renderer, so swapping `material` at run time repaints the whole
// character at once. Parts whose bone is gone or inactive are skipped.
#include <vector>

#include "platform/core/Transform.h"
#include "platform/render/Renderer.h"

namespace Platform {

class SkinnedMeshRenderer : public Renderer {
public:
    struct Part {
        Ref<Transform> bone;
        std::shared_ptr<Mesh> mesh;
        template <class V>
        void Reflect(V& v) {
            v("bone", bone);
            v("mesh", mesh);
        }
    };
    std::vector<Part> parts;

    void Collect(const Camera& camera, DrawCollector& out) const override;

    template <class V>
    void Reflect(V& v) {
        v("material", material);
        v("castShadows", castShadows);
        v("parts", parts);
    }
    std::unique_ptr<Component> Clone() const override { return std::make_unique<SkinnedMeshRenderer>(*this); }
};

}  // namespace Platform
