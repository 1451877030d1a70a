#pragma once
// The render step of the frame (World slot Slots::Render).
//
// Every frame it draws each active Camera in ascending depth: it collects the active, enabled
// Renderers, sorts the opaque ones by shader, material and mesh into instanced batches (so 200
// coins with one mesh and material are one draw call), sorts the transparent ones back to front,
// renders the first active Light's shadow map and then the camera. A camera whose object has
// components with an ImageRendered hook is drawn into an offscreen RenderTexture and the hooks
// run in component order, each one's destination the next one's source, the last one's the
// screen. (A component learns that it has no such hook the first time it is called, so a
// camera's first frame may go through the offscreen path and a plain copy.) Overlays draw last,
// over everything, in ascending OverlayOrder: world-space lines (--physics-debug) under the UI.
//
// Setting it up in the app (after GraphicsContext::Open succeeded):
//   auto& render = RenderSystem::Install(world, std::make_unique<GlDevice>(gfx->IsGles()));
// Without that (or with --no-render) the world gets a RenderSystem with a NullDevice the first
// time a renderer, light, canvas or particle system is created: everything runs, nothing draws.
// The device must be destroyed (with the world) while the GL context is still open.
#include <memory>
#include <vector>

#include "platform/core/World.h"
#include "platform/render/RenderDevice.h"
#include "platform/render/RenderTexture.h"
#include "platform/render/Renderer.h"

namespace Platform {

class Camera;
class Light;
class Mesh;
class RenderSettings;
struct Bounds;

// Something drawn over the cameras' images (the UI canvases, debug lines).
class RenderOverlay {
public:
    virtual ~RenderOverlay() = default;
    virtual void DrawOverlay(RenderDevice& device, glm::ivec2 screenSize) = 0;
};

// Where an overlay draws among the others: lower first, equal ones in the order they were added
// (so the UI covers debug lines whichever was set up first).
namespace OverlayOrder {
inline constexpr int WorldLines = -100;
inline constexpr int Ui = 0;
}  // namespace OverlayOrder

// Indices [first, first + count) of a mesh.
struct IndexRun {
    uint32_t first = 0, count = 0;
};
// The most runs of a long mesh one pass draws (each is a draw call).
inline constexpr size_t kMaxRuns = 2;
// How far past its own edge, in shadow-map texels, the shadow of a flat run may reach and still
// be left out of the lean tier's shadow pass (under the width a shadow's edge is filtered over).
inline constexpr float kFlatShadowTexels = 3.0f;
// How far the shadow of a box (`local` under `model`) lying on something may show apart from the
// box itself, with the light along `lightDirection`: the larger of its height in the world and
// the reach past its footprint (that height over the light's slope).
float FlatShadowReach(const Bounds& local, const glm::mat4& model, const glm::vec3& lightDirection);

class RenderSystem : public EngineSystem {
public:
    RenderSystem();
    ~RenderSystem() override;

    // Ensures the world's render system and gives it `device` (kept when null).
    static RenderSystem& Install(World& world, std::unique_ptr<RenderDevice> device = nullptr);
    // The render system drawing right now, else the current world's, else nullptr.
    static RenderSystem* Current();

    void SetDevice(std::unique_ptr<RenderDevice> device);
    RenderDevice& Device() { return *_device; }

    // The caller keeps the overlay alive until RemoveOverlay (adding it twice adds it once).
    void AddOverlay(RenderOverlay& overlay, int order = OverlayOrder::Ui);
    // The render system keeps this one and destroys it with itself, or on RemoveOverlay.
    RenderOverlay& AdoptOverlay(std::unique_ptr<RenderOverlay> overlay, int order);
    void RemoveOverlay(RenderOverlay& overlay);
    // The first overlay of type T, or nullptr.
    template <class T>
    T* FindOverlay() const {
        for (const PlacedOverlay& o : _overlays)
            if (auto* t = dynamic_cast<T*>(o.overlay)) return t;
        return nullptr;
    }

    // Texels along each side of the sun's shadow map (the quality tier's choice).
    void SetShadowMapSize(int texels) { _shadowMapSize = texels < 16 ? 16 : texels; }
    int ShadowMapTexels() const { return _shadowMapSize; }
    // The cameras' images at this fraction of the screen's width and height (the quality tier's
    // choice, from 0.25 to 1), stretched over the screen with a linear filter; overlays (the UI)
    // still draw at the screen's own size over them.
    void SetSceneScale(float scale);
    float SceneScale() const { return _sceneScale; }
    // The tier that draws the scene smaller (a software renderer's) also keeps its shadow pass
    // lean: long flat runs that lie on what they shade cast nothing (see BuildPass).
    bool LeanShadows() const { return _sceneScale < 1.0f; }
    // The size the cameras draw at on a screen of `screen` pixels.
    glm::ivec2 SceneSize(glm::ivec2 screen) const;

    void Step(World& world) override;
    // Statistics of the last frame drawn.
    const RenderStats& Stats() const { return _stats; }

    // What a camera would draw this frame (exposed for tests and tools).
    void BuildPass(const Camera& camera, const std::vector<Renderer*>& renderers, const Light* light,
                   const RenderSettings* settings, float aspect, CameraPass& pass);

private:
    struct PlacedOverlay {
        RenderOverlay* overlay;
        int order;
    };
    std::unique_ptr<RenderDevice> _device;
    std::vector<PlacedOverlay> _overlays;  // in drawing order
    std::vector<std::unique_ptr<RenderOverlay>> _adopted;  // gone before the device
    DrawCollector _collector;
    CameraPass _pass;
    std::vector<uint32_t> _order;
    std::vector<uint8_t> _visible, _casts;  // per collected item: seen by the camera, in the shadow box
    std::vector<const Mesh*> _shadowMeshes;  // per collected item: the detail level it casts with
    std::vector<std::pair<const Mesh*, float>> _shadowDetail;  // per shape: its largest caster, in texels
    struct Runs {  // per collected item: of a long mesh (Mesh::Chunks), the index runs each pass draws
        bool chunked = false;
        std::vector<IndexRun> view, shadow;
    };
    std::vector<Runs> _runs;
    RenderTexture _screen;
    RenderTexture _scene;  // a camera's image below the screen's size, before it is stretched
    RenderTexture _buffers[2];
    RenderStats _stats;
    int _shadowMapSize = ShadowMapSize;
    float _sceneScale = 1.0f;
};

}  // namespace Platform
