#pragma once
// Keeps the player in sight: any of the listed objects (the finish gate's posts and banner, say)
// that stands between the rendering camera and the player is not drawn while it does, and comes
// back once the line of sight is clear. The line runs from the camera to the player's feet,
// middle and head, and each object counts by the boxes of its meshes, a margin wider. An object
// in view that is nearer to the camera than the player (the gate just passed, seen from behind)
// stands in between too: it would fill the screen's lower half or frame the shot from up close.
#include <memory>
#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Object.h"
#include "platform/core/Ref.h"
#include "platform/core/Transform.h"
#include "platform/render/MeshRenderer.h"

namespace Punchrun {

class ClearView : public Platform::Component {
public:
    Platform::Ref<Platform::Transform> target;            // scene: the player
    std::vector<Platform::Ref<Platform::Object>> blockers;  // scene
    float targetHeight = 2.0f;                            // scene: the player's height
    float margin = 0.25f;                                 // scene: world units around each box

    void LateFrameStep() override;

    // Whether the segment from a to b passes through the box [min, max].
    static bool SegmentHitsBox(const glm::vec3& a, const glm::vec3& b, const glm::vec3& min, const glm::vec3& max);

    std::unique_ptr<Platform::Component> Clone() const override { return std::make_unique<ClearView>(*this); }

    template <class V>
    void Reflect(V& v) {
        v("target", target);
        v("blockers", blockers);
        v("targetHeight", targetHeight);
        v("margin", margin);
    }

private:
    std::vector<Platform::Ref<Platform::MeshRenderer>> _hidden;
    // The world box of each blocker's renderer, in the order they are visited, kept while its
    // place in the world, mesh and mesh bounds stay as they were: the gate's posts and banner
    // stand still.
    struct Box {
        Platform::Ref<Platform::MeshRenderer> renderer;
        uint64_t transformVersion = 0;
        glm::mat4 toWorld{1.0f};
        const Platform::Mesh* mesh = nullptr;
        glm::vec3 localMin{0.0f}, localMax{0.0f};
        glm::vec3 min{0.0f}, max{0.0f};
    };
    std::vector<Box> _boxes;
    std::vector<Platform::MeshRenderer*> _renderers;  // one blocker's, a buffer kept across frames
    bool CachedWorldBox(size_t slot, Platform::MeshRenderer& r, glm::vec3& min, glm::vec3& max);
};

}  // namespace Punchrun
