#pragma once
// Base of everything the render system draws. A renderer is drawn while it is enabled and its
// object is active; `material` says how. Subclasses hand their meshes to a DrawCollector.
#include <glm/gtc/quaternion.hpp>
#include <glm/mat4x4.hpp>
#include <memory>
#include <vector>

#include "platform/core/Component.h"
#include "platform/render/Material.h"
#include "platform/render/Mesh.h"
#include "platform/render/RenderDevice.h"

namespace Platform {

class Camera;

struct DrawItem {
    const Mesh* mesh = nullptr;
    const Material* material = nullptr;
    InstanceData instance;
    bool castShadows = true;
};

// What one camera is about to draw.
class DrawCollector {
public:
    glm::vec3 cameraPosition{0.0f};
    glm::quat cameraRotation{1.0f, 0.0f, 0.0f, 0.0f};

    void Add(const Mesh& mesh, const Material& material, const glm::mat4& model,
             const glm::vec4& color = glm::vec4(1.0f), bool castShadows = true) {
        if (mesh.Data().Empty()) return;
        items.push_back({&mesh, &material, {model, color}, castShadows});
    }
    std::vector<DrawItem> items;
};

class Renderer : public Component {
public:
    std::shared_ptr<Material> material;
    bool castShadows = true;

    // Makes sure the world has a render system.
    void Created() override;
    virtual void Collect(const Camera& camera, DrawCollector& out) const = 0;
};

}  // namespace Platform
