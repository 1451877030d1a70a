#include "platform/render/RenderSystem.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <glm/gtc/matrix_transform.hpp>

#include "platform/core/Object.h"
#include "platform/core/Screen.h"
#include "platform/render/Camera.h"
#include "platform/render/Graphics.h"
#include "platform/render/Light.h"
#include "platform/render/RenderSettings.h"
#include "platform/render/Mesh.h"
#include "platform/render/Shader.h"

namespace Platform {

namespace {
RenderSystem* g_drawing = nullptr;

struct DrawingScope {
    RenderSystem* previous;
    explicit DrawingScope(RenderSystem* s) : previous(g_drawing) { g_drawing = s; }
    ~DrawingScope() { g_drawing = previous; }
};

glm::vec3 Rgb(const glm::vec4& c) {
    return glm::vec3(c);
}

// The six planes of a view-projection's clip volume, each (normal, distance) with the inside
// positive, so a sphere is outside when it lies wholly behind any one of them.
struct ClipPlanes {
    glm::vec4 planes[6];
    explicit ClipPlanes(const glm::mat4& m) {
        const glm::vec4 row0(m[0][0], m[1][0], m[2][0], m[3][0]), row1(m[0][1], m[1][1], m[2][1], m[3][1]),
            row2(m[0][2], m[1][2], m[2][2], m[3][2]), row3(m[0][3], m[1][3], m[2][3], m[3][3]);
        const glm::vec4 raw[6] = {row3 + row0, row3 - row0, row3 + row1, row3 - row1, row3 + row2, row3 - row2};
        for (int i = 0; i < 6; ++i) {
            const float length = glm::length(glm::vec3(raw[i]));
            planes[i] = length > 0.0f ? raw[i] / length : glm::vec4(0.0f, 0.0f, 0.0f, 1.0f);
        }
    }
    bool Touches(const glm::vec3& centre, float radius) const {
        for (const glm::vec4& p : planes)
            if (glm::dot(glm::vec3(p), centre) + p.w < -radius) return false;
        return true;
    }
    // Whether a sphere swept `length` along `direction` (a capsule) may touch the volume: false
    // only when the whole capsule lies behind one plane.
    bool TouchesSweep(const glm::vec3& centre, float radius, const glm::vec3& direction, float length) const {
        for (const glm::vec4& p : planes) {
            const float from = glm::dot(glm::vec3(p), centre) + p.w;
            const float to = from + glm::dot(glm::vec3(p), direction) * length;
            if (std::max(from, to) < -radius) return false;
        }
        return true;
    }
};


// An instanced shader's material, written into one instance: its colour multiplied into the
// instance's, its float properties in the order the shader declares them.
void CarryMaterial(const Material& material, InstanceData& instance) {
    int next = 0;
    for (const ShaderProperty& p : material.GetShader()->Properties()) {
        const glm::vec4 v = material.GetColor(p.id);
        if (p.kind == ShaderProperty::Kind::Color)
            instance.color *= v;
        else if (next < 4)
            instance.params[next++] = v.x;
    }
}

// Adds a chunk (they come in index order) to a long mesh's runs: it extends the last run when it
// follows on; past kMaxRuns the two runs with the least between them are joined.
void AddToRuns(std::vector<IndexRun>& runs, uint32_t first, uint32_t count) {
    if (!runs.empty() && runs.back().first + runs.back().count == first) {
        runs.back().count += count;
        return;
    }
    runs.push_back({first, count});
    if (runs.size() <= kMaxRuns) return;
    size_t join = 0;
    uint32_t least = UINT32_MAX;
    for (size_t k = 0; k + 1 < runs.size(); ++k) {
        const uint32_t gap = runs[k + 1].first - (runs[k].first + runs[k].count);
        if (gap < least) least = gap, join = k;
    }
    runs[join].count = runs[join + 1].first + runs[join + 1].count - runs[join].first;
    runs.erase(runs.begin() + static_cast<std::ptrdiff_t>(join) + 1);
}

// A box's bounding sphere in world space, around the model matrix.
void WorldSphere(const Bounds& b, const glm::mat4& m, glm::vec3& centre, float& radius) {
    centre = glm::vec3(m * glm::vec4(b.Center(), 1.0f));
    const float scale = std::sqrt(std::max({glm::dot(glm::vec3(m[0]), glm::vec3(m[0])),
                                            glm::dot(glm::vec3(m[1]), glm::vec3(m[1])),
                                            glm::dot(glm::vec3(m[2]), glm::vec3(m[2]))}));
    radius = glm::length(b.max - b.min) * 0.5f * scale;
}
}  // namespace

float FlatShadowReach(const Bounds& local, const glm::mat4& model, const glm::vec3& lightDirection) {
    // The box's height in the world: each local half-extent times how far its axis points up.
    const glm::vec3 half = (local.max - local.min) * 0.5f;
    const float height = 2.0f * (std::abs(model[0][1]) * half.x + std::abs(model[1][1]) * half.y +
                                 std::abs(model[2][1]) * half.z);
    const glm::vec3 d = glm::length(lightDirection) > 0.0f ? glm::normalize(lightDirection) : glm::vec3(0.0f);
    const float down = -d.y;
    // A light from the horizon or below throws any shadow without end.
    if (down <= 1e-3f) return std::numeric_limits<float>::infinity();
    // With the light overhead a tall box's shadow is its footprint, yet a tall box may stand
    // over something: it counts as flat only when it is thin as well.
    return std::max(height, height * std::sqrt(std::max(0.0f, 1.0f - down * down)) / down);
}

RenderSystem::RenderSystem() : _device(std::make_unique<NullDevice>()) {
    RegisterRenderAssetLoaders();
}
RenderSystem::~RenderSystem() {
    if (g_drawing == this) g_drawing = nullptr;
}

RenderSystem& RenderSystem::Install(World& world, std::unique_ptr<RenderDevice> device) {
    RenderSystem& s = world.EnsureSystem<RenderSystem>(Slots::Render);
    if (device) s.SetDevice(std::move(device));
    return s;
}

RenderSystem* RenderSystem::Current() {
    if (g_drawing) return g_drawing;
    return World::HasCurrent() ? World::Current().GetSystem<RenderSystem>() : nullptr;
}

void RenderSystem::SetDevice(std::unique_ptr<RenderDevice> device) {
    _device = std::move(device);
}

void RenderSystem::SetSceneScale(float scale) {
    _sceneScale = std::isfinite(scale) ? std::clamp(scale, 0.25f, 1.0f) : 1.0f;
}

glm::ivec2 RenderSystem::SceneSize(glm::ivec2 screen) const {
    if (_sceneScale >= 1.0f) return screen;
    auto side = [&](int pixels) {
        return std::max(1, static_cast<int>(std::lround(static_cast<float>(pixels) * _sceneScale)));
    };
    return {side(screen.x), side(screen.y)};
}

void RenderSystem::AddOverlay(RenderOverlay& overlay, int order) {
    auto same = [&](const PlacedOverlay& o) { return o.overlay == &overlay; };
    if (std::find_if(_overlays.begin(), _overlays.end(), same) != _overlays.end()) return;
    auto after = std::find_if(_overlays.begin(), _overlays.end(),
                              [&](const PlacedOverlay& o) { return o.order > order; });
    _overlays.insert(after, {&overlay, order});
}

RenderOverlay& RenderSystem::AdoptOverlay(std::unique_ptr<RenderOverlay> overlay, int order) {
    RenderOverlay& ref = *overlay;
    _adopted.push_back(std::move(overlay));
    AddOverlay(ref, order);
    return ref;
}

void RenderSystem::RemoveOverlay(RenderOverlay& overlay) {
    std::erase_if(_overlays, [&](const PlacedOverlay& o) { return o.overlay == &overlay; });
    std::erase_if(_adopted, [&](const std::unique_ptr<RenderOverlay>& o) { return o.get() == &overlay; });
}

void RenderSystem::BuildPass(const Camera& camera, const std::vector<Renderer*>& renderers,
                             const Light* light, const RenderSettings* settings, float aspect,
                             CameraPass& pass) {
    const Transform& ct = camera.GetTransform();
    pass.view = camera.ViewMatrix();
    pass.projection = camera.ProjectionMatrix(aspect);
    pass.viewProjection = pass.projection * pass.view;
    pass.position = ct.Position();
    pass.clearColor = camera.backgroundColor;
    pass.instances.clear();
    pass.shadowCasters.clear();
    pass.opaque.clear();
    pass.transparent.clear();

    _collector.items.clear();
    _collector.cameraPosition = pass.position;
    _collector.cameraRotation = ct.Rotation();
    for (Renderer* r : renderers) r->Collect(camera, _collector);
    std::vector<DrawItem>& items = _collector.items;

    // Lighting.
    LightingState& l = pass.lighting;
    float shadowTexelsPerUnit = 0.0f;
    float shadowFar = 0.0f;  // the shadow box's far face, as a distance along the light
    l = LightingState{};
    RenderSettings defaults;
    const RenderSettings& env = settings ? *settings : defaults;
    l.skyColor = Rgb(env.skyColor);
    l.groundColor = Rgb(env.groundColor);
    l.fog = env.fog;
    l.fogColor = Rgb(env.fogColor);
    l.fogStart = env.fogStart;
    l.fogEnd = std::max(env.fogEnd, env.fogStart + 0.01f);
    if (light) {
        l.hasLight = true;
        l.direction = glm::normalize(light->GetTransform().Forward());
        l.color = Rgb(light->color) * light->intensity;
        l.shadows = light->shadows && light->shadowStrength > 0.0f;
        l.shadowStrength = std::clamp(light->shadowStrength, 0.0f, 1.0f);
        if (l.shadows) {
            // An orthographic box around the part of the view the shadows cover, its centre
            // snapped to whole shadow-map texels so edges do not crawl as the camera moves.
            float radius = std::max(1.0f, light->shadowDistance * 0.5f);
            glm::vec3 centre = pass.position + ct.Forward() * radius;
            glm::vec3 up = std::abs(l.direction.y) > 0.99f ? glm::vec3(0, 0, 1) : glm::vec3(0, 1, 0);
            glm::mat4 rot = glm::lookAtLH(glm::vec3(0.0f), l.direction, up);
            glm::vec3 c = glm::vec3(rot * glm::vec4(centre, 1.0f));
            l.shadowMapSize = _shadowMapSize;
            float texel = 2.0f * radius / static_cast<float>(_shadowMapSize);
            shadowTexelsPerUnit = 1.0f / texel;
            c.x = std::floor(c.x / texel) * texel;
            c.y = std::floor(c.y / texel) * texel;
            shadowFar = c.z + radius * 3.0f;
            glm::mat4 ortho = glm::orthoLH_NO(c.x - radius, c.x + radius, c.y - radius, c.y + radius,
                                              c.z - radius * 3.0f, c.z + radius * 3.0f);
            l.shadowViewProjection = ortho * rot;
        }
    }

    // Culling and detail. The camera draws what its view touches and, for surfaces that fade
    // into the fog, what comes nearer than the fog's end (beyond it they are the fog's colour,
    // which is what the sky behind them is cleared to); the shadow map takes the casters inside
    // its own box, seen or not, since one out of view can still shade what is in view. A sphere
    // or capsule small on screen is drawn with one of its coarser detail levels.
    const ClipPlanes view(pass.viewProjection);
    std::optional<ClipPlanes> shadowBox;
    if (l.shadows) shadowBox.emplace(l.shadowViewProjection);
    // Pixels of on-screen radius per unit of world radius at unit distance, in the pixels the
    // camera really draws (fewer than the screen's when the tier draws the scene smaller).
    const float pixelsPerUnit =
        pass.projection[1][1] * 0.5f * static_cast<float>(std::max(SceneSize({1, Screen::Height()}).y, 1));
    const glm::vec3 forward = ct.Forward();
    // Whether a caster (there is a shadow box) casts a shadow someone may see: it lies in the
    // shadow box, and its shadow, which can only darken what lies along the light from it up to
    // the box's far face, may reach the view. One whose swept sphere misses the view shades
    // nothing anyone sees (a tree beside the track whose shadow falls away from it), so it is
    // left out of the shadow pass.
    auto castsSeen = [&](const glm::vec3& centre, float radius) {
        if (!shadowBox->Touches(centre, radius)) return false;
        const float reach = std::max(0.0f, shadowFar - glm::dot(l.direction, centre)) + radius;
        return view.TouchesSweep(centre, radius, l.direction, reach);
    };
    _visible.assign(items.size(), 0);
    _casts.assign(items.size(), 0);
    _shadowMeshes.assign(items.size(), nullptr);
    _shadowDetail.clear();
    for (uint32_t i = 0; i < items.size(); ++i) {
        DrawItem& it = items[i];
        const Shader* s = it.material->GetShader().get();
        if (!s) continue;
        glm::vec3 centre;
        float radius;
        WorldSphere(it.mesh->GetBounds(), it.instance.model, centre, radius);
        const float distance = glm::length(centre - pass.position);
        const bool fogged = l.fog && s->Fogged() && distance - radius > l.fogEnd;
        _visible[i] = !fogged && view.Touches(centre, radius);
        _casts[i] = it.castShadows && shadowBox && s->Queue() != RenderQueue::Transparent &&
                    castsSeen(centre, radius);
        if (!_visible[i] && !_casts[i]) continue;
        const float depth = std::max(glm::dot(centre - pass.position, forward), camera.nearClip);
        const Mesh& asset = *it.mesh;
        it.mesh = &asset.ForRadiusPixels(radius * pixelsPerUnit / depth);
        _shadowMeshes[i] = &asset;
        if (_casts[i] && asset.DetailCount() > 0) {
            // The shadow map's texels are the same size everywhere in its box: a shape's casters
            // all take the level its largest one needs there, so that the shadow pass stays one
            // draw per shape however near or far its copies. A shadow's edge is filtered over
            // about three texels, so a shape needs there the detail of one a third of the size
            // on screen.
            const float texels = radius * shadowTexelsPerUnit / 3.0f;
            auto same = [&](const std::pair<const Mesh*, float>& a) { return a.first == &asset; };
            auto at = std::find_if(_shadowDetail.begin(), _shadowDetail.end(), same);
            if (at == _shadowDetail.end())
                _shadowDetail.emplace_back(&asset, texels);
            else
                at->second = std::max(at->second, texels);
        }
    }
    for (uint32_t i = 0; i < items.size(); ++i) {
        if (!_casts[i] || _shadowMeshes[i]->DetailCount() == 0) continue;
        for (const auto& [asset, texels] : _shadowDetail)
            if (asset == _shadowMeshes[i]) {
                _shadowMeshes[i] = &asset->ForRadiusPixels(texels);
                break;
            }
    }

    // A long mesh draws, in each pass, only the runs of its chunks that pass can see (a road
    // along the whole track is mostly behind the camera, out of the shadow map's box or past the
    // fog), at most kMaxRuns of them, the nearest runs joined across what lies between; with
    // none in view it is left out of that pass.
    //
    // On the lean tier a run of a long mesh that lies flat (a road, its curb) casts nothing
    // either: what it stands on is right under it, so its shadow falls under itself and reaches
    // past its edge by less than the shadow's filtered edge (kFlatShadowTexels). On a software
    // renderer those runs were a third of the shadow pass's triangles, for no visible shadow. A
    // run that climbs or banks is taller than that and still casts.
    const bool leanShadows = l.shadows && LeanShadows();
    const float flatReach = kFlatShadowTexels / std::max(shadowTexelsPerUnit, 1e-6f);
    _runs.assign(items.size(), Runs{});
    for (uint32_t i = 0; i < items.size(); ++i) {
        if (!_visible[i] && !_casts[i]) continue;
        DrawItem& it = items[i];
        // The camera and the shadow pass may draw different detail levels of a shape.
        const std::vector<Mesh::Chunk>& seen = it.mesh->Chunks();
        const std::vector<Mesh::Chunk>& cast = _casts[i] ? _shadowMeshes[i]->Chunks() : seen;
        if (seen.empty() && cast.empty()) continue;
        const bool fogs = l.fog && it.material->GetShader()->Fogged();
        Runs& r = _runs[i];
        r.chunked = true;
        auto inRuns = [&](const std::vector<Mesh::Chunk>& chunks, std::vector<IndexRun>& runs, auto touches) {
            if (chunks.empty()) return runs.push_back({}), void();  // a short mesh: all of it
            for (const Mesh::Chunk& c : chunks) {
                glm::vec3 centre;
                float radius;
                WorldSphere(c.bounds, it.instance.model, centre, radius);
                if (touches(centre, radius, c.bounds)) AddToRuns(runs, c.firstIndex, c.indexCount);
            }
        };
        if (_visible[i])
            inRuns(seen, r.view, [&](const glm::vec3& centre, float radius, const Bounds&) {
                return view.Touches(centre, radius) &&
                       !(fogs && glm::length(centre - pass.position) - radius > l.fogEnd);
            });
        if (_casts[i])
            inRuns(cast, r.shadow, [&](const glm::vec3& centre, float radius, const Bounds& local) {
                return castsSeen(centre, radius) &&
                       !(leanShadows && FlatShadowReach(local, it.instance.model, l.direction) < flatReach);
            });
        if (r.view.empty()) _visible[i] = 0;
        if (r.shadow.empty()) _casts[i] = 0;
    }

    // Opaque: grouped by shader, material, mesh.
    _order.clear();
    std::vector<uint32_t> transparent;
    for (uint32_t i = 0; i < items.size(); ++i) {
        if (!_visible[i]) continue;
        const Shader* s = items[i].material->GetShader().get();
        (s->Queue() == RenderQueue::Transparent ? transparent : _order).push_back(i);
    }
    // What an item batches by besides its mesh: its material, or with an instanced shader (whose
    // material travels in each instance) the shader alone.
    auto batchKey = [&](const DrawItem& it) -> const void* {
        const Shader* s = it.material->GetShader().get();
        return s->Instanced() ? static_cast<const void*>(s) : static_cast<const void*>(it.material);
    };
    auto appendBatches = [&](const std::vector<uint32_t>& order, std::vector<DrawBatch>& out,
                             bool byMaterial, const std::vector<const Mesh*>* meshes = nullptr) {
        const void* lastKey = nullptr;
        for (uint32_t idx : order) {
            const DrawItem& it = items[idx];
            const void* key = byMaterial ? batchKey(it) : nullptr;
            const Mesh* mesh = meshes ? (*meshes)[idx] : it.mesh;
            const Runs& r = _runs[idx];
            if (r.chunked) {
                // Each run of a long mesh is a draw of its own (it is one instance anyway).
                const auto first = static_cast<uint32_t>(pass.instances.size());
                for (const IndexRun& run : meshes ? r.shadow : r.view)
                    out.push_back({mesh, byMaterial ? it.material : nullptr, first, 1, run.first, run.count});
                pass.instances.push_back(it.instance);
                if (byMaterial && it.material->GetShader()->Instanced())
                    CarryMaterial(*it.material, pass.instances.back());
                lastKey = nullptr;
                continue;
            }
            if (out.empty() || out.back().mesh != mesh || lastKey != key || out.back().indexCount != 0)
                out.push_back({mesh, byMaterial ? it.material : nullptr,
                               static_cast<uint32_t>(pass.instances.size()), 0});
            lastKey = key;
            pass.instances.push_back(it.instance);
            if (byMaterial && it.material->GetShader()->Instanced()) CarryMaterial(*it.material, pass.instances.back());
            ++out.back().count;
        }
    };
    std::sort(_order.begin(), _order.end(), [&](uint32_t a, uint32_t b) {
        const DrawItem &x = items[a], &y = items[b];
        const Shader *sx = x.material->GetShader().get(), *sy = y.material->GetShader().get();
        if (sx != sy) return sx < sy;
        const void *kx = batchKey(x), *ky = batchKey(y);
        if (kx != ky) return kx < ky;
        if (x.mesh != y.mesh) return x.mesh < y.mesh;
        return a < b;
    });
    appendBatches(_order, pass.opaque, true);

    // Transparent: farthest first along the view axis; neighbours that share mesh and material
    // still merge.
    std::vector<float> depth(items.size(), 0.0f);
    for (uint32_t i : transparent)
        depth[i] = glm::dot(glm::vec3(items[i].instance.model[3]) - pass.position, forward);
    std::stable_sort(transparent.begin(), transparent.end(),
                     [&](uint32_t a, uint32_t b) { return depth[a] > depth[b]; });
    appendBatches(transparent, pass.transparent, true);

    if (l.shadows) {
        std::vector<uint32_t> casters;
        for (uint32_t i = 0; i < items.size(); ++i)
            if (_casts[i]) casters.push_back(i);
        std::stable_sort(casters.begin(), casters.end(),
                         [&](uint32_t a, uint32_t b) { return _shadowMeshes[a] < _shadowMeshes[b]; });
        appendBatches(casters, pass.shadowCasters, false, &_shadowMeshes);
    }
}

void RenderSystem::Step(World& world) {
    glm::ivec2 screen(Screen::Width(), Screen::Height());
    if (screen.x <= 0 || screen.y <= 0) return;
    DrawingScope scope(this);
    _device->BeginFrame(screen);
    _screen = RenderTexture::Screen(screen.x, screen.y);

    std::vector<Camera*> cameras = world.FindAll<Camera>();
    std::stable_sort(cameras.begin(), cameras.end(),
                     [](Camera* a, Camera* b) { return a->depth < b->depth; });
    // Without a GPU nothing would see the cameras' images: building their passes (collecting,
    // sorting and batching every renderer) was a seventh of a simulated frame. The image hooks
    // and overlays still run, with an empty pass, since what they set and hand on is used.
    const bool drawn = !_device->IsNull();
    std::vector<Renderer*> renderers;
    if (drawn) renderers = world.FindAll<Renderer>();
    const Light* light = world.FindFirst<Light>();
    const RenderSettings* settings = world.FindFirst<RenderSettings>();
    float aspect = static_cast<float>(screen.x) / static_cast<float>(screen.y);
    if (cameras.empty()) {
        // Nothing clears the screen otherwise: the UI would draw over the last frame's leftovers.
        _pass = CameraPass{};
        _device->DrawCamera(_pass, _screen);
    }

    // A tier that draws the scene smaller draws each camera offscreen; the stretch onto the
    // screen is the last image hook's own copy, or a plain copy when the camera has none.
    const glm::ivec2 scene = drawn ? SceneSize(screen) : screen;
    const bool stretched = scene != screen;
    for (Camera* camera : cameras) {
        std::vector<Component*> filters;
        for (const auto& c : camera->GetObject().Components())
            if (c->UsesHook(Hook::ImageRendered) && c->IsActiveAndEnabled()) filters.push_back(c.get());
        if (drawn)
            BuildPass(*camera, renderers, light, settings, aspect, _pass);
        else
            _pass = CameraPass{};
        if (filters.empty() && !stretched) {
            _device->DrawCamera(_pass, _screen);
            continue;
        }
        if (filters.empty()) {
            _scene.Resize(scene.x, scene.y);
            _device->DrawCamera(_pass, _scene);
            _device->Blit(_scene, _screen, nullptr);
            continue;
        }
        for (RenderTexture& b : _buffers) b.Resize(scene.x, scene.y);
        _device->DrawCamera(_pass, _buffers[0]);
        RenderTexture* source = &_buffers[0];
        for (size_t i = 0; i < filters.size(); ++i) {
            RenderTexture* destination = i + 1 == filters.size() ? &_screen : &_buffers[(i + 1) % 2];
            Component* f = filters[i];
            bool ok =
                world.Dispatch(*f, Hook::ImageRendered, [&] { f->ImageRendered(*source, *destination); });
            // A failed hook, or a component that turned out not to have one, passes the image on.
            if (!ok || !f->UsesHook(Hook::ImageRendered)) _device->Blit(*source, *destination, nullptr);
            source = destination;
        }
    }
    for (const PlacedOverlay& o : _overlays) o.overlay->DrawOverlay(*_device, screen);
    _stats = _device->stats;
}

void Graphics::Blit(RenderTexture& source, RenderTexture& destination, const Material& material) {
    if (RenderSystem* s = RenderSystem::Current()) s->Device().Blit(source, destination, &material);
}

void Graphics::Blit(RenderTexture& source, RenderTexture& destination) {
    if (RenderSystem* s = RenderSystem::Current()) s->Device().Blit(source, destination, nullptr);
}

}  // namespace Platform
