// What the renderer leaves out of a pass and which detail level it picks, seen in the pass it
// builds (no GPU needed): a camera at the origin looking along +Z, fog from 10 to 50 units, and
// a sun straight overhead whose shadow map covers the 40 units ahead.
#include <gtest/gtest.h>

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

TEST_F(Culling, DrawsWhatTheViewTouchesAndShadowsWhatTheShadowBoxHolds) {
    struct Case {
        const char* name;
        glm::vec3 at;
        const char* material;
        bool drawn, casts;
    } cases[] = {
        {"ahead", {0, 0, 10}, "materials/Lit.json", true, true},
        {"behind the camera", {0, 0, -10}, "materials/Lit.json", false, false},
        {"out of view to the side, under the shadow box", {15, 0, 5}, "materials/Lit.json", false, true},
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

TEST_F(Culling, WithoutFogTheFarOnesStay) {
    settings->fog = false;
    Add("far", {0, 0, 300}, "materials/Lit.json");
    const CameraPass pass = Build();
    EXPECT_EQ(At(pass, pass.opaque, {0, 0, 300}), 1);
}

// A sphere asset carries coarser levels; a close one is drawn with the asset's own mesh, ones
// further away with fewer and fewer triangles; the shadow pass takes the middle level for all.
TEST_F(Culling, SpheresSmallOnScreenGetFewerTriangles) {
    settings->fog = false;
    std::string error;
    auto sphere = Mesh::FromJson(R"({"primitive": "sphere", "radius": 0.5, "segments": 20})", "ball", error);
    ASSERT_TRUE(sphere) << error;
    ASSERT_EQ(sphere->DetailCount(), 2u);
    const glm::vec3 places[] = {{0, 0, 2}, {0, 0, 25}, {0, 0, 80}};
    for (const glm::vec3& at : places) Add("ball", at, "materials/Lit.json", sphere);
    const CameraPass pass = Build();
    auto triangles = [&](glm::vec3 at, const std::vector<DrawBatch>& list) -> size_t {
        for (const DrawBatch& b : list)
            for (uint32_t i = b.first; i < b.first + b.count; ++i)
                if (glm::length(glm::vec3(pass.instances[i].model[3]) - at) < 1e-4f)
                    return b.mesh->Data().TriangleCount();
        return 0;
    };
    const size_t near = triangles(places[0], pass.opaque), middle = triangles(places[1], pass.opaque),
                 far = triangles(places[2], pass.opaque);
    EXPECT_EQ(near, sphere->Data().TriangleCount());
    EXPECT_LT(middle, near);
    EXPECT_LT(far, middle);
    EXPECT_GT(far, 0u);
    // The two inside the shadow map's box (the 40 units ahead) cast with one middle level, in
    // one draw, whatever level each is drawn with.
    ASSERT_EQ(pass.shadowCasters.size(), 1u);
    EXPECT_EQ(pass.shadowCasters.front().count, 2u);
    for (const glm::vec3& at : {places[0], places[1]}) EXPECT_EQ(triangles(at, pass.shadowCasters), middle) << at.z;
}

}  // namespace
