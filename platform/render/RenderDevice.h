#pragma once
// The narrow interface between the scene-side renderer (RenderSystem: what to draw, sorted and
// batched) and a GPU backend. GlDevice draws with OpenGL 3.3 core / GLES 3.0; NullDevice draws
// nothing (--no-render, logic tests) but counts the same draw calls.
#include <cstdint>
#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>
#include <vector>

namespace Platform {

class Mesh;
class Material;
class RenderTexture;
class Texture2D;

// One drawn copy of a mesh: where, and a colour multiplied into the material's (particles).
// With an instanced shader the material's colour is already in `color`, and its float
// properties are `params`.
struct InstanceData {
    glm::mat4 model{1.0f};
    glm::vec4 color{1.0f};
    glm::vec4 params{0.0f};
};

// Instances [first, first + count) of the pass's instance list drawn with one call. With an
// instanced shader `material` is the first instance's: the others' values are in their instances.
struct DrawBatch {
    const Mesh* mesh = nullptr;
    const Material* material = nullptr;
    uint32_t first = 0;
    uint32_t count = 0;
    // Of the mesh's indices, the run drawn; a count of 0 draws them all (only a long mesh's
    // stretch in view is given one, Mesh::Chunks).
    uint32_t firstIndex = 0, indexCount = 0;
};

// Texels along each side of the directional light's shadow map, unless the quality tier sets
// another size (RenderSystem::SetShadowMapSize).
inline constexpr int ShadowMapSize = 2048;

struct LightingState {
    bool hasLight = false;
    glm::vec3 direction{0.0f, -1.0f, 0.0f};  // where the light travels
    glm::vec3 color{1.0f};                   // colour × intensity
    bool shadows = false;
    float shadowStrength = 0.0f;
    glm::mat4 shadowViewProjection{1.0f};
    int shadowMapSize = ShadowMapSize;
    glm::vec3 skyColor{0.6f}, groundColor{0.3f};
    bool fog = false;
    glm::vec3 fogColor{0.5f};
    float fogStart = 30.0f, fogEnd = 120.0f;
};

struct CameraPass {
    glm::mat4 view{1.0f}, projection{1.0f}, viewProjection{1.0f};
    glm::vec3 position{0.0f};
    glm::vec4 clearColor{0.0f, 0.0f, 0.0f, 1.0f};
    LightingState lighting;
    std::vector<InstanceData> instances;
    std::vector<DrawBatch> shadowCasters;  // drawn with the depth shader into the shadow map
    std::vector<DrawBatch> opaque;         // grouped by shader, material and mesh
    std::vector<DrawBatch> transparent;    // back to front
};

// Screen-space UI geometry in pixels (origin bottom-left). `rect` holds the fragment's position
// relative to the rounded rectangle's centre (xy) and that rectangle's half size (zw); `params`
// holds the corner radius and the kind: 0 a filled (rounded) rectangle, 1 a glyph of the font.
struct UiVertex {
    glm::vec2 position{0.0f};
    glm::vec2 uv{0.0f};
    glm::vec4 color{1.0f};
    glm::vec4 rect{0.0f};
    glm::vec2 params{0.0f};
};

struct UiDrawList {
    std::vector<UiVertex> vertices;
    std::vector<uint32_t> indices;
    const Texture2D* font = nullptr;
    void Clear() {
        vertices.clear();
        indices.clear();
    }
};

// A straight segment between two world-space points, in one colour.
struct LineSegment {
    glm::vec3 from{0.0f}, to{0.0f};
    glm::vec4 color{1.0f};
};

// Segments drawn with one call through one view-projection, over whatever the screen already
// shows and without a depth test: outlines of things inside or behind the scene's surfaces show
// too. Each is `width` pixels wide whatever its distance, and cut where it passes behind the
// camera's near plane.
struct LineDrawList {
    std::vector<LineSegment> segments;
    glm::mat4 viewProjection{1.0f};
    float width = 2.0f;
    void Clear() { segments.clear(); }
};

struct RenderStats {
    int drawCalls = 0;
    int instances = 0;
    int triangles = 0;
    int passes = 0;  // camera renders, shadow maps and blits
    int lines = 0;   // line segments
};

class RenderDevice {
public:
    virtual ~RenderDevice() = default;
    virtual bool IsNull() const = 0;
    virtual void BeginFrame(glm::ivec2 screenSize) = 0;
    virtual void DrawCamera(const CameraPass& pass, RenderTexture& target) = 0;
    // Full-screen copy of `source` into `destination` through `material` (a plain copy when null).
    virtual void Blit(RenderTexture& source, RenderTexture& destination, const Material* material) = 0;
    virtual void DrawUi(const UiDrawList& list, glm::ivec2 screenSize) = 0;
    // Onto the screen, like the UI.
    virtual void DrawLines(const LineDrawList& list, glm::ivec2 screenSize) = 0;

    RenderStats stats;  // of the current frame; reset by BeginFrame
};

class NullDevice final : public RenderDevice {
public:
    bool IsNull() const override { return true; }
    void BeginFrame(glm::ivec2) override { stats = {}; }
    void DrawCamera(const CameraPass& pass, RenderTexture&) override;
    void Blit(RenderTexture&, RenderTexture&, const Material*) override {
        ++stats.drawCalls;
        ++stats.triangles;
        ++stats.passes;
    }
    void DrawUi(const UiDrawList& list, glm::ivec2) override {
        if (!list.indices.empty()) ++stats.drawCalls;
    }
    void DrawLines(const LineDrawList& list, glm::ivec2) override {
        if (list.segments.empty()) return;
        ++stats.drawCalls;
        stats.lines += static_cast<int>(list.segments.size());
    }
};

}  // namespace Platform
