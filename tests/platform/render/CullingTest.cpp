// What the renderer leaves out of a pass and which detail level it picks, seen in the pass it
// builds (no GPU needed): a camera at the origin looking along +Z, fog from 10 to 50 units, and
// a sun straight overhead whose shadow map covers the 40 units ahead.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "platform/core/Object.h"
#include "platform/core/Screen.h"
#include "platform/io/Assets.h"
#include "platform/render/Camera.h"
#include "platform/render/Light.h"
#include "platform/render/Mesh.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/Primitives.h"
#include "platform/render/RenderSettings.h"
#include "platform/render/RenderSystem.h"

using namespace Platform;

namespace {

class Culling : public ::testing::Test {
protected:
    void SetUp() override {
        Screen::SetSize(540, 960);
        RegisterRenderAssetLoaders();
        render = &RenderSystem::Install(world);
        camera = &world.CreateObject("Camera").AddComponent<Camera>();
        settings = &world.CreateObject("Environment").AddComponent<RenderSettings>();
        settings->fog = true;
        settings->fogStart = 10.0f;
        settings->fogEnd = 50.0f;
        Object& sun = world.CreateObject("Sun");
        sun.GetTransform().SetEulerAngles({90, 0, 0});
        light = &sun.AddComponent<Light>();
        light->shadows = true;
        light->shadowStrength = 0.5f;
        light->shadowDistance = 40.0f;
    }

    MeshRenderer& Add(const std::string& name, glm::vec3 at, const char* material,
                      std::shared_ptr<Mesh> mesh = nullptr) {
        Object& o = world.CreateObject(name);
        o.GetTransform().SetPosition(at);
        auto& r = o.AddComponent<MeshRenderer>();
        r.mesh = mesh ? mesh : std::make_shared<Mesh>(Primitives::Box(glm::vec3(1.0f)));
        std::string error;
        r.material = Assets::Load<Material>(material, &error);
        EXPECT_TRUE(r.material) << error;
        return r;
    }

    CameraPass Build() {
        CameraPass pass;
        render->BuildPass(*camera, world.FindAll<Renderer>(), light, settings,
                          static_cast<float>(Screen::Width()) / static_cast<float>(Screen::Height()), pass);
        return pass;
    }

    // How many instances of `list` stand at `at`.
    static int At(const CameraPass& pass, const std::vector<DrawBatch>& list, glm::vec3 at) {
        int n = 0;
        for (const DrawBatch& b : list)
            for (uint32_t i = b.first; i < b.first + b.count; ++i)
                if (glm::length(glm::vec3(pass.instances[i].model[3]) - at) < 1e-4f) ++n;
        return n;
    }

    World world;
    RenderSystem* render = nullptr;
    Camera* camera = nullptr;
    RenderSettings* settings = nullptr;
    Light* light = nullptr;
};

TEST_F(Culling, DrawsWhatTheViewTouchesAndShadowsWhatCanShadeTheView) {
    struct Case {
        const char* name;
        glm::vec3 at;
        const char* material;
        bool drawn, casts;
    } cases[] = {
        {"ahead", {0, 0, 10}, "materials/Lit.json", true, true},
        {"behind the camera", {0, 0, -10}, "materials/Lit.json", false, false},
        {"out of view to the side, its shadow falling straight down beside the view", {15, 0, 5},
         "materials/Lit.json", false, false},
        {"above the view", {0, 30, 10}, "materials/Lit.json", false, true},
        {"half a unit into the fog's end", {0, 0, 50.3f}, "materials/Lit.json", true, false},
        {"past the fog's end", {0, 0, 80}, "materials/Lit.json", false, false},
        {"past the fog's end, drawn without fog", {0, 0, 80}, "materials/Particle.json", true, false},
    };
    for (const Case& c : cases) Add(c.name, c.at, c.material);
    const CameraPass pass = Build();
    ASSERT_TRUE(pass.lighting.shadows);
    for (const Case& c : cases) {
        const int drawn = At(pass, pass.opaque, c.at) + At(pass, pass.transparent, c.at);
        // Two cases share a place: count what the case's own queue holds there.
        const bool particle = std::string(c.material).find("Particle") != std::string::npos;
        const int own = particle ? At(pass, pass.transparent, c.at) : At(pass, pass.opaque, c.at);
        EXPECT_EQ(own, c.drawn ? 1 : 0) << c.name << " (" << drawn << " drawn there in all)";
        EXPECT_EQ(At(pass, pass.shadowCasters, c.at), c.casts && !particle ? 1 : 0) << c.name;
    }
}

// With the sun low in the west (its light travelling east and down), a caster out of view casts
// when its shadow can reach what the camera sees, and not when it falls away from it, wherever
// it stands in the shadow map's box.
TEST_F(Culling, ACasterOutOfViewCastsWhenItsShadowCanReachTheView) {
    light->GetTransform().SetEulerAngles({45, 90, 0});
    ASSERT_GT(light->GetTransform().Forward().x, 0.5f);
    ASSERT_LT(light->GetTransform().Forward().y, -0.5f);
    struct Case {
        const char* name;
        glm::vec3 at;
        bool casts;
    } cases[] = {
        {"up and to the west, its shadow falling on the middle of the view", {-8, 8, 10}, true},
        {"up and to the east, its shadow falling further east", {8, 8, 10}, false},
        {"low and to the west, its shadow entering the view below the middle", {-6, 2, 12}, true},
        {"in view", {0, 0, 10}, true},
    };
    for (const Case& c : cases) Add(c.name, c.at, "materials/Lit.json");
    const CameraPass pass = Build();
    ASSERT_TRUE(pass.lighting.shadows);
    for (const Case& c : cases) {
        EXPECT_EQ(At(pass, pass.opaque, c.at), c.at == glm::vec3(0, 0, 10) ? 1 : 0) << c.name;
        EXPECT_EQ(At(pass, pass.shadowCasters, c.at), c.casts ? 1 : 0) << c.name;
    }
}

TEST_F(Culling, WithoutFogTheFarOnesStay) {
    settings->fog = false;
    Add("far", {0, 0, 300}, "materials/Lit.json");
    const CameraPass pass = Build();
    EXPECT_EQ(At(pass, pass.opaque, {0, 0, 300}), 1);
}

// Each shape with detail levels: a close one is drawn with the asset's own mesh, ones further
// away with fewer and fewer triangles; the two inside the shadow map's box (the 40 units ahead)
// cast with one level, in one draw, whatever level each is drawn with.
TEST_F(Culling, ShapesSmallOnScreenGetFewerTriangles) {
    settings->fog = false;
    const char* shapes[] = {
        R"({"primitive": "sphere", "radius": 0.5, "segments": 20})",
        R"({"primitive": "capsule", "radius": 0.5, "height": 1, "segments": 20})",
        R"({"primitive": "cylinder", "radius": 0.5, "height": 1, "segments": 24})",
        R"({"primitive": "roundedBox", "size": [1, 1, 1], "radius": 0.25, "segments": 4})",
    };
    const glm::vec3 places[] = {{0, 0, 2}, {0, 0, 25}, {0, 0, 150}};
    for (const char* json : shapes) {
        SCOPED_TRACE(json);
        for (Renderer* r : world.FindAll<Renderer>()) r->SetEnabled(false);
        std::string error;
        auto shape = Mesh::FromJson(json, "shape", error);
        ASSERT_TRUE(shape) << error;
        ASSERT_EQ(shape->DetailCount(), 2u);
        for (const glm::vec3& at : places) Add("shape", at, "materials/Lit.json", shape);
        const CameraPass pass = Build();
        auto drawnWith = [&](glm::vec3 at, const std::vector<DrawBatch>& list) -> const Mesh* {
            for (const DrawBatch& b : list)
                for (uint32_t i = b.first; i < b.first + b.count; ++i)
                    if (glm::length(glm::vec3(pass.instances[i].model[3]) - at) < 1e-4f) return b.mesh;
            return nullptr;
        };
        const Mesh *near = drawnWith(places[0], pass.opaque), *middle = drawnWith(places[1], pass.opaque),
                   *far = drawnWith(places[2], pass.opaque);
        ASSERT_TRUE(near && middle && far);
        EXPECT_EQ(near, shape.get());
        EXPECT_LT(middle->Data().TriangleCount(), near->Data().TriangleCount());
        EXPECT_LT(far->Data().TriangleCount(), middle->Data().TriangleCount());
        EXPECT_GT(far->Data().TriangleCount(), 0u);
        // The far one is well outside the shadow map's box.
        ASSERT_EQ(pass.shadowCasters.size(), 1u);
        EXPECT_EQ(pass.shadowCasters.front().count, 2u);
        EXPECT_LT(pass.shadowCasters.front().mesh->Data().TriangleCount(), near->Data().TriangleCount());
    }
}

// A strip 400 units long along Z (under the camera, which looks along +Z from the origin), one
// mesh of 8,000 triangles: the camera draws only the stretch from just behind it to the fog's
// end (50), the shadow pass only what its box holds (the 40 units ahead); turned round, the
// camera draws the other stretch, and a strip wholly behind it and out of the box is left out.
TEST_F(Culling, ALongMeshDrawsOnlyItsStretchInView) {
    MeshData strip;
    const int quads = 4000;
    for (int q = 0; q <= quads; ++q) {
        const float z = -200.0f + 400.0f * static_cast<float>(q) / quads;
        strip.vertices.push_back({{-1, -1, z}, {0, 1, 0}, {0, 0}, {1, 1, 1, 1}});
        strip.vertices.push_back({{1, -1, z}, {0, 1, 0}, {1, 0}, {1, 1, 1, 1}});
    }
    for (uint32_t q = 0; q < static_cast<uint32_t>(quads); ++q)
        strip.indices.insert(strip.indices.end(),
                             {2 * q, 2 * q + 2, 2 * q + 1, 2 * q + 1, 2 * q + 2, 2 * q + 3});
    auto mesh = std::make_shared<Mesh>(std::move(strip));
    ASSERT_FALSE(mesh->Chunks().empty());
    ASSERT_EQ(mesh->Chunks().back().firstIndex + mesh->Chunks().back().indexCount, mesh->Data().indices.size());
    MeshRenderer& road = Add("road", {0, 0, 0}, "materials/Lit.json", mesh);

    // The Z range the indices [first, first + count) of the strip cover.
    auto span = [&](const DrawBatch& b) {
        glm::vec2 z(1e9f, -1e9f);
        for (uint32_t i = b.firstIndex; i < b.firstIndex + b.indexCount; ++i) {
            const float v = mesh->Data().vertices[mesh->Data().indices[i]].position.z;
            z = {std::min(z.x, v), std::max(z.y, v)};
        }
        return z;
    };
    // A chunk holds 12.8 units of strip; one touching the view or the fog's end may reach that
    // far past it.
    const float chunk = 400.0f / quads * Mesh::ChunkTriangles / 2.0f, margin = chunk + 1.0f;
    struct Case {
        float yaw;    // of the camera: 0 looks along +Z, 180 along -Z
        float shift;  // of the strip along Z
        bool drawn, casts;
    } cases[] = {
        {0, 0, true, true},
        {180, 0, true, true},
        {180, 300, false, false},  // from 100 to 500: behind a camera turned round
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("yaw " + std::to_string(c.yaw) + ", strip moved " + std::to_string(c.shift));
        camera->GetTransform().SetEulerAngles({0, c.yaw, 0});
        road.GetTransform().SetPosition({0, 0, c.shift});
        const CameraPass pass = Build();
        if (!c.drawn) {
            EXPECT_TRUE(pass.opaque.empty());
        } else {
            ASSERT_EQ(pass.opaque.size(), 1u);
            const DrawBatch& b = pass.opaque.front();
            ASSERT_GT(b.indexCount, 0u);
            EXPECT_LT(b.indexCount, mesh->Data().indices.size() / 4);
            // Distances ahead of the camera the run covers: from just behind it to the fog's end.
            glm::vec2 z = span(b) + c.shift;
            const glm::vec2 ahead = c.yaw == 0 ? z : glm::vec2(-z.y, -z.x);
            EXPECT_GE(ahead.x, -margin);
            EXPECT_LE(ahead.x, 0.0f);
            EXPECT_GE(ahead.y, settings->fogEnd);
            EXPECT_LE(ahead.y, settings->fogEnd + margin);
        }
        EXPECT_EQ(pass.shadowCasters.empty(), !c.casts);
        for (const DrawBatch& b : pass.shadowCasters) {
            EXPECT_GT(b.indexCount, 0u);
            EXPECT_LT(b.indexCount, mesh->Data().indices.size() / 4);
        }
    }
}

// A finely cut sphere close by is long enough to be cut into chunks, while the shadow pass
// casts it with a coarser level that is not: each pass's run belongs to the mesh it draws.
TEST_F(Culling, EachPassTakesTheRunsOfTheLevelItDraws) {
    settings->fog = false;
    std::string error;
    auto ball = Mesh::FromJson(R"({"primitive": "sphere", "radius": 0.5, "segments": 100})", "ball", error);
    ASSERT_TRUE(ball) << error;
    ASSERT_FALSE(ball->Chunks().empty());
    Add("ball", {0, 0, 2}, "materials/Lit.json", ball);
    const CameraPass pass = Build();
    ASSERT_EQ(pass.opaque.size(), 1u);
    EXPECT_EQ(pass.opaque.front().mesh, ball.get());
    EXPECT_GT(pass.opaque.front().indexCount, 0u);
    EXPECT_LE(pass.opaque.front().firstIndex + pass.opaque.front().indexCount, ball->Data().indices.size());
    ASSERT_EQ(pass.shadowCasters.size(), 1u);
    const DrawBatch& cast = pass.shadowCasters.front();
    EXPECT_NE(cast.mesh, ball.get());
    EXPECT_TRUE(cast.mesh->Chunks().empty());
    EXPECT_EQ(cast.indexCount, 0u);  // all of the coarse level
}

// The lean tier (the one that draws the scene smaller) leaves out of its shadow pass the runs of
// a long mesh that lie flat, whose shadow could only fall under themselves; whatever is tall
// enough, climbs, or stands in a low sun still casts, the camera still draws all of it, and the
// full tier casts everything.
TEST_F(Culling, TheLeanTierCastsNoShadowOfAFlatStrip) {
    settings->fog = false;
    render->SetShadowMapSize(1024);  // 40 units over 1024 texels: 3 texels are 0.12 units
    struct Case {
        const char* name;
        float thickness;  // how much higher one edge of the strip lies than the other
        float rise;       // how much its far end lies above its near end, over 400 units
        float sunPitch;   // degrees below the horizon the sun looks
        float sceneScale;
        bool casts;
    } cases[] = {
        {"a road on the lean tier", 0.05f, 0.0f, 50.0f, 0.75f, false},
        {"a road on the full tier", 0.05f, 0.0f, 50.0f, 1.0f, true},
        {"a road under a sun overhead", 0.05f, 0.0f, 90.0f, 0.75f, false},
        {"a wall-high strip", 2.0f, 0.0f, 50.0f, 0.75f, true},
        {"a wall-high strip under a sun overhead", 2.0f, 0.0f, 90.0f, 0.75f, true},
        {"a thin strip climbing a hill", 0.05f, 20.0f, 50.0f, 0.75f, true},
        {"a road in a low sun", 0.05f, 0.0f, 2.0f, 0.75f, true},
        {"a road lit from the horizon", 0.05f, 0.0f, 0.0f, 0.75f, true},
    };
    MeshRenderer& road = Add("road", {0, -1, 0}, "materials/Lit.json");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MeshData strip;
        const int quads = 4000;
        for (int q = 0; q <= quads; ++q) {
            const float t = static_cast<float>(q) / quads, z = -200.0f + 400.0f * t, y = c.rise * t;
            strip.vertices.push_back({{-1, y, z}, {0, 1, 0}, {0, 0}, {1, 1, 1, 1}});
            strip.vertices.push_back({{1, y + c.thickness, z}, {0, 1, 0}, {1, 0}, {1, 1, 1, 1}});
        }
        for (uint32_t q = 0; q < static_cast<uint32_t>(quads); ++q)
            strip.indices.insert(strip.indices.end(),
                                 {2 * q, 2 * q + 2, 2 * q + 1, 2 * q + 1, 2 * q + 2, 2 * q + 3});
        auto mesh = std::make_shared<Mesh>(std::move(strip));
        ASSERT_FALSE(mesh->Chunks().empty());
        road.mesh = mesh;
        light->GetTransform().SetEulerAngles({c.sunPitch, 0, 0});
        render->SetSceneScale(c.sceneScale);
        const CameraPass pass = Build();
        ASSERT_EQ(pass.opaque.size(), 1u);
        EXPECT_GT(pass.opaque.front().indexCount, 0u);
        EXPECT_EQ(!pass.shadowCasters.empty(), c.casts);
    }
}

}  // namespace
