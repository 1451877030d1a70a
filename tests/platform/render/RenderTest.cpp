// The renderer on a real GL context, both dialects: pixels, not just "nothing crashed".
#include <gtest/gtest.h>

#include <glm/gtc/matrix_transform.hpp>
#include <thread>

#include "platform/core/Object.h"
#include "platform/io/Assets.h"
#include "platform/render/Camera.h"
#include "platform/render/Graphics.h"
#include "platform/render/Light.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/Primitives.h"
#include "platform/render/RenderSettings.h"
#include "platform/render/SkinnedMeshRenderer.h"
#include "tests/platform/render/GlTestContext.h"
#include "tests/support/TestSupport.h"

using namespace Platform;
using namespace RenderTest;

namespace {

std::shared_ptr<Material> MaterialFrom(const char* path, glm::vec4 color) {
    std::string error;
    auto shared = Assets::Load<Material>(path, &error);
    EXPECT_TRUE(shared) << error;
    auto m = std::make_shared<Material>(*shared);  // a private copy: tests change colours
    m->SetColor("_Color", color);
    return m;
}

class RenderGl : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override {
        RegisterRenderAssetLoaders();
        ctx = std::make_unique<GlFixture>(GetParam(), 160, 120);
        ASSERT_TRUE(ctx->Ok()) << ctx->error;
        World& w = *ctx->world;
        Object& cam = w.CreateObject("Camera");
        cam.SetTag("MainCamera");
        cam.GetTransform().SetPosition({0, 0, -5});
        camera = &cam.AddComponent<Camera>();
        camera->backgroundColor = {0, 0, 0, 1};
        Object& settings = w.CreateObject("Environment");
        auto& env = settings.AddComponent<RenderSettings>();
        env.fog = false;
    }

    Object& AddMesh(const char* name, MeshData data, std::shared_ptr<Material> m, glm::vec3 pos) {
        Object& o = ctx->world->CreateObject(name);
        o.GetTransform().SetPosition(pos);
        auto& r = o.AddComponent<MeshRenderer>();
        r.mesh = std::make_shared<Mesh>(std::move(data));
        r.material = std::move(m);
        return o;
    }

    // A white floor 20 units wide seen from above and behind its centre, a sun at `sunAngles`
    // with full-strength shadows, a flat white caster at `caster`: the frame drawn.
    PixelImage ShadowScene(glm::vec3 sunAngles, glm::vec3 caster) {
        camera->GetTransform().SetPosition({0, 6, -6});
        camera->GetTransform().LookAt({0, 0, 0});
        Object& sun = ctx->world->CreateObject("Sun");
        sun.GetTransform().SetEulerAngles(sunAngles);
        auto& light = sun.AddComponent<Light>();
        light.shadowStrength = 1.0f;
        light.shadowDistance = 20.0f;
        AddMesh("Floor", Primitives::Plane({20, 20}), MaterialFrom("materials/Lit.json", {1, 1, 1, 1}),
                {0, 0, 0});
        AddMesh("Caster", Primitives::Box({2, 0.2f, 2}), MaterialFrom("materials/Lit.json", {1, 1, 1, 1}),
                caster);
        return ctx->Frame();
    }

    // The pixel a world point is drawn on.
    Rgba Seen(const PixelImage& img, glm::vec3 world) const {
        const glm::vec3 s = camera->WorldToScreenPoint(world);
        return At(img, static_cast<int>(s.x), static_cast<int>(s.y));
    }

    std::unique_ptr<GlFixture> ctx;
    Camera* camera = nullptr;
};

// A lit red cube straight ahead covers the region its corners project to, and nothing else.
TEST_P(RenderGl, LitCubeCoversItsProjectedRegion) {
    Object& lightObject = ctx->world->CreateObject("Sun");
    lightObject.GetTransform().SetEulerAngles({30, 20, 0});
    lightObject.AddComponent<Light>().shadows = false;
    AddMesh("Cube", Primitives::Box(glm::vec3(1.0f)), MaterialFrom("materials/Lit.json", {1, 0, 0, 1}),
            {0, 0, 0});

    PixelImage img = ctx->Frame();
    glm::vec2 lo(1e9f), hi(-1e9f);
    for (float x : {-0.5f, 0.5f})
        for (float y : {-0.5f, 0.5f})
            for (float z : {-0.5f, 0.5f}) {
                glm::vec3 s = camera->WorldToScreenPoint({x, y, z});
                lo = glm::min(lo, glm::vec2(s));
                hi = glm::max(hi, glm::vec2(s));
            }
    int inside = 0, outsideLit = 0, insideTotal = 0, outsideTotal = 0;
    for (int y = 0; y < img.height; ++y)
        for (int x = 0; x < img.width; ++x) {
            Rgba c = At(img, x, y);
            bool lit = c.r > 40 && c.g < 30 && c.b < 30;
            glm::vec2 p(x + 0.5f, y + 0.5f);
            bool in = p.x > lo.x + 1 && p.x < hi.x - 1 && p.y > lo.y + 1 && p.y < hi.y - 1;
            bool out = p.x < lo.x - 1 || p.x > hi.x + 1 || p.y < lo.y - 1 || p.y > hi.y + 1;
            if (in) insideTotal++, inside += lit;
            if (out) outsideTotal++, outsideLit += (c.r + c.g + c.b) > 0;
        }
    EXPECT_GT(insideTotal, 200);
    // The front face of the projected box is the cube; its silhouette is the box minus corners.
    EXPECT_GT(inside, insideTotal * 8 / 10);
    EXPECT_EQ(outsideLit, 0) << "pixels drawn outside the cube's projection";
    // Lit from the front-left-above: the visible front face is lit, not just ambient.
    Rgba centre = At(img, 80, 60);
    EXPECT_GT(centre.r, 120) << Str(centre);
}

// The world-to-screen projection of a point lands on the pixel where the point is drawn.
TEST_P(RenderGl, WorldToScreenLandsOnTheDrawnPixel) {
    auto green = MaterialFrom("materials/Unlit.json", {0, 1, 0, 1});
    for (glm::vec3 p :
         {glm::vec3(1.2f, 0.7f, 0.0f), glm::vec3(-1.5f, -0.8f, 2.0f), glm::vec3(0.3f, -1.0f, 4.0f)}) {
        Object& dot = AddMesh("Dot", Primitives::Sphere(0.08f, 12, 8), green, p);
        PixelImage img = ctx->Frame();
        glm::vec3 s = camera->WorldToScreenPoint(p);
        ASSERT_GT(s.z, 0.0f);
        EXPECT_NEAR(s.z, p.z + 5.0f, 1e-4f);
        Rgba c = At(img, static_cast<int>(s.x), static_cast<int>(s.y));
        EXPECT_TRUE(Near(c, {0, 255, 0, 255})) << "at " << s.x << "," << s.y << " found " << Str(c);
        // And a few pixels away the background shows: the dot is where the projection says.
        EXPECT_TRUE(Near(At(img, static_cast<int>(s.x) + 8, static_cast<int>(s.y)), {0, 0, 0, 255}));
        ctx->world->Destroy(dot);
    }
}

// Glass is blended over what is behind it and drawn back to front: the nearer pane's colour
// dominates where two panes overlap.
TEST_P(RenderGl, TransparentGlassBlendsBackToFront) {
    AddMesh("Wall", Primitives::Box({20, 20, 0.1f}), MaterialFrom("materials/Unlit.json", {1, 1, 1, 1}),
            {0, 0, 3});
    auto red = MaterialFrom("materials/Unlit.json", {1, 0, 0, 1});
    std::string error;
    auto glassBase = Assets::Load<Material>("materials/Glass.json", &error);
    ASSERT_TRUE(glassBase) << error;
    auto redGlass = std::make_shared<Material>(*glassBase);
    redGlass->SetColor("_Color", {1, 0, 0, 0.5f});
    redGlass->SetFloat("_Rim", 0.0f);
    redGlass->SetFloat("_Glossiness", 0.0f);
    auto blueGlass = std::make_shared<Material>(*redGlass);
    blueGlass->SetColor("_Color", {0, 0, 1, 0.5f});
    // Created near first so that only sorting puts them in the right order.
    AddMesh("Near", Primitives::Box({1, 1, 0.05f}), blueGlass, {0, 0, 0});
    AddMesh("Far", Primitives::Box({1, 1, 0.05f}), redGlass, {0, 0, 1});
    (void)red;
    PixelImage img = ctx->Frame();
    Rgba c = At(img, 80, 60);
    // Far red over white, then near blue over that: blue ends up stronger than red.
    EXPECT_GT(c.b, c.r + 20) << Str(c);
    EXPECT_GT(c.r, 10) << "the far pane must show through " << Str(c);
    Rgba wall = At(img, 5, 5);
    EXPECT_GT(wall.r, 200);  // no glass there
}

// A shadow-casting cube over a floor darkens the floor right under it, not the floor beside it.
TEST_P(RenderGl, ShadowDarkensTheFloorUnderACaster) {
    PixelImage img = ShadowScene({90, 0, 0}, {3, 2, 0});  // the sun straight down
    Rgba u = Seen(img, {3, 0, -0.5f});
    Rgba b = Seen(img, {-3, 0, -0.5f});
    EXPECT_LT(u.r + 60, b.r) << "under " << Str(u) << " beside " << Str(b);
    EXPECT_GT(ctx->render->Stats().passes, 1);
}

// A caster outside the camera's view still shadows the floor in view when the low sun throws its
// shadow there: leaving casters out whose shadows cannot reach the view must keep this one.
TEST_P(RenderGl, ACasterOutOfViewShadowsTheFloorInView) {
    PixelImage img = ShadowScene({45, 90, 0}, {-6, 6, 0});  // the sun travelling east and down
    const glm::vec3 caster = camera->WorldToScreenPoint({-6, 6, 0});
    ASSERT_TRUE(caster.x < 0 || caster.x > 160 || caster.y < 0 || caster.y > 120) << "the caster must be out of view";
    Rgba u = Seen(img, {0, 0, 0});
    Rgba b = Seen(img, {-3.5f, 0, 0});
    EXPECT_LT(u.r + 30, b.r) << "in the shadow " << Str(u) << " beside it " << Str(b);
}

// The vertex-colour shader (the road, its curb, the arms: closed tubes) draws front faces only: a
// box in it shows from outside, and from inside it the background shows.
TEST_P(RenderGl, VertexColourSurfacesShowTheirFrontFacesOnly) {
    AddMesh("Box", Primitives::Box(glm::vec3(4.0f)), MaterialFrom("materials/VertexColor.json", {1, 1, 1, 1}),
            {0, 0, 0});
    struct Case {
        const char* name;
        glm::vec3 eye;
        bool boxShows;
    } cases[] = {{"outside", {0, 0, -5}, true}, {"inside", {0, 0, -1}, false}};
    for (const Case& c : cases) {
        camera->GetTransform().SetPosition(c.eye);
        Rgba centre = At(ctx->Frame(), 80, 60);
        EXPECT_EQ(centre.r + centre.g + centre.b > 30, c.boxShows) << c.name << ": " << Str(centre);
    }
}

// The low tier's path: the cheap shaders (one shadow comparison) still shadow the floor, and a
// scene drawn at half the screen's sides is stretched over all of it, with one more draw (the
// stretch) counted and the shadow where it was.
TEST_P(RenderGl, TheLowTierDrawsTheSceneSmallerAndStretchesIt) {
    auto cheap = std::make_unique<GlDevice>(GetParam(), true);
    ctx->glDevice = cheap.get();
    ctx->render->SetDevice(std::move(cheap));
    camera->backgroundColor = {0, 0, 1, 1};
    camera->GetTransform().SetPosition({0, 6, -6});
    camera->GetTransform().LookAt({0, 0, 0});
    Object& sun = ctx->world->CreateObject("Sun");
    sun.GetTransform().SetEulerAngles({90, 0, 0});
    auto& light = sun.AddComponent<Light>();
    light.shadowStrength = 1.0f;
    light.shadowDistance = 20.0f;
    AddMesh("Floor", Primitives::Plane({20, 20}), MaterialFrom("materials/Lit.json", {1, 1, 1, 1}), {0, 0, 0});
    AddMesh("Caster", Primitives::Box({2, 0.2f, 2}), MaterialFrom("materials/Lit.json", {1, 1, 1, 1}), {3, 2, 0});
    const glm::vec3 under = camera->WorldToScreenPoint({3, 0, -0.5f}), beside = camera->WorldToScreenPoint({-3, 0, -0.5f});
    ctx->Frame();  // a camera's first frame finds out which of its components have image hooks
    RenderStats full;
    for (float scale : {1.0f, 0.5f}) {
        SCOPED_TRACE("scale " + std::to_string(scale));
        ctx->render->SetSceneScale(scale);
        PixelImage img = ctx->Frame();
        Rgba u = At(img, static_cast<int>(under.x), static_cast<int>(under.y));
        Rgba b = At(img, static_cast<int>(beside.x), static_cast<int>(beside.y));
        EXPECT_LT(u.r + 60, b.r) << "under " << Str(u) << " beside " << Str(b);
        // Every corner of the screen shows the scene (the sky's blue), not what was left there.
        for (glm::ivec2 corner : {glm::ivec2(0, 0), glm::ivec2(159, 0), glm::ivec2(0, 119), glm::ivec2(159, 119)}) {
            Rgba c = At(img, corner.x, corner.y);
            EXPECT_TRUE(c.b > 200 || c.r > 60) << corner.x << ", " << corner.y << " " << Str(c);
        }
        const RenderStats& s = ctx->render->Stats();
        if (scale == 1.0f) {
            full = s;
        } else {
            EXPECT_EQ(s.drawCalls, full.drawCalls + 1);
            EXPECT_EQ(s.triangles, full.triangles + 1);
            EXPECT_EQ(s.passes, full.passes + 1);
        }
    }
    EXPECT_EQ(ctx->render->SceneSize({540, 960}), glm::ivec2(270, 480));
}

// 200 coins with one mesh and material are one instanced draw call, and all of them show.
TEST_P(RenderGl, RepeatedMeshesAreOneDrawCall) {
    auto gold = MaterialFrom("materials/Unlit.json", {1, 0.8f, 0, 1});
    auto coin = std::make_shared<Mesh>(Primitives::Cylinder(0.05f, 0.02f, 12));
    for (int i = 0; i < 200; ++i) {
        Object& o = ctx->world->CreateObject("Coin");
        o.GetTransform().SetPosition({(i % 20 - 9.5f) * 0.3f, (i / 20 - 4.5f) * 0.3f, 0});
        o.GetTransform().SetEulerAngles({90, 0, 0});
        auto& r = o.AddComponent<MeshRenderer>();
        r.mesh = coin;
        r.material = gold;
    }
    ctx->Frame();  // the first frame also finds out which camera components have no image hook
    PixelImage img = ctx->Frame();
    EXPECT_EQ(ctx->render->Stats().drawCalls, 1);
    EXPECT_EQ(ctx->render->Stats().instances, 200);
    // First and last coin both drawn.
    for (glm::vec3 p : {glm::vec3(-9.5f * 0.3f, -4.5f * 0.3f, 0), glm::vec3(9.5f * 0.3f, 4.5f * 0.3f, 0)}) {
        glm::vec3 s = camera->WorldToScreenPoint(p);
        EXPECT_TRUE(Near(At(img, static_cast<int>(s.x), static_cast<int>(s.y)), {255, 204, 0, 255}, 12));
    }
}

// A dynamic mesh rewritten between frames draws its new shape; a character renderer repaints
// all its parts when its one material is swapped.
TEST_P(RenderGl, DynamicMeshAndCharacterMaterialSwap) {
    auto white = MaterialFrom("materials/Unlit.json", {1, 1, 1, 1});
    Object& arm = AddMesh("Arm", Primitives::Box({0.2f, 0.2f, 0.2f}), white, {-1.5f, 0, 0});
    auto* armRenderer = arm.GetComponent<MeshRenderer>();
    armRenderer->mesh->SetDynamic(true);
    glm::vec3 tip = camera->WorldToScreenPoint({-1.5f, 1.0f, 0});
    PixelImage before = ctx->Frame();
    EXPECT_TRUE(Near(At(before, static_cast<int>(tip.x), static_cast<int>(tip.y)), {0, 0, 0, 255}));
    armRenderer->mesh->SetData(Primitives::Box({0.2f, 2.4f, 0.2f}));  // stretched
    PixelImage after = ctx->Frame();
    EXPECT_TRUE(Near(At(after, static_cast<int>(tip.x), static_cast<int>(tip.y)), {255, 255, 255, 255}));

    Object& body = ctx->world->CreateObject("Character");
    body.GetTransform().SetPosition({1, 0, 0});
    Object& head = ctx->world->CreateObject("Head", &body.GetTransform());
    head.GetTransform().SetLocalPosition({0, 0.8f, 0});
    auto& skin = body.AddComponent<SkinnedMeshRenderer>();
    auto part = std::make_shared<Mesh>(Primitives::Sphere(0.25f));
    skin.parts = {{Ref<Transform>(body.GetTransform()), part}, {Ref<Transform>(head.GetTransform()), part}};
    skin.material = MaterialFrom("materials/Unlit.json", {1, 0, 0, 1});
    glm::vec3 a = camera->WorldToScreenPoint({1, 0, 0}), b = camera->WorldToScreenPoint({1, 0.8f, 0});
    PixelImage red = ctx->Frame();
    EXPECT_TRUE(Near(At(red, static_cast<int>(a.x), static_cast<int>(a.y)), {255, 0, 0, 255}));
    EXPECT_TRUE(Near(At(red, static_cast<int>(b.x), static_cast<int>(b.y)), {255, 0, 0, 255}));
    skin.material = MaterialFrom("materials/Unlit.json", {0, 0, 1, 1});
    PixelImage blue = ctx->Frame();
    EXPECT_TRUE(Near(At(blue, static_cast<int>(a.x), static_cast<int>(a.y)), {0, 0, 255, 255}));
    EXPECT_TRUE(Near(At(blue, static_cast<int>(b.x), static_cast<int>(b.y)), {0, 0, 255, 255}));
    // A disabled renderer draws nothing.
    skin.SetEnabled(false);
    PixelImage none = ctx->Frame();
    EXPECT_TRUE(Near(At(none, static_cast<int>(a.x), static_cast<int>(a.y)), {0, 0, 0, 255}));
}

// A camera with an ImageRendered component draws offscreen; the hook's Blit puts the image on
// the screen. A component whose hook throws still lets the image through.
class Invert : public Component {
public:
    std::shared_ptr<Material> material;
    bool fail = false;
    void ImageRendered(RenderTexture& source, RenderTexture& destination) override {
        if (fail) throw MissingReference("no material");
        Graphics::Blit(source, destination, *material);
    }
};

TEST_P(RenderGl, ImageRenderedChainReachesTheScreen) {
    AddMesh("Cube", Primitives::Box({1, 1, 1}), MaterialFrom("materials/Unlit.json", {1, 0.5f, 0, 1}),
            {0, 0, 0});
    std::string error;
    auto shader = Shader::FromSource("invert", R"(
#ifdef VERTEX
out vec2 v_UV;
void main() { vec2 p = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2)); v_UV = p; gl_Position = vec4(p * 2.0 - 1.0, 0.0, 1.0); }
#endif
#ifdef FRAGMENT
in vec2 v_UV; uniform sampler2D u_MainTex; out vec4 o_Color;
void main() { o_Color = vec4(1.0 - texture(u_MainTex, v_UV).rgb, 1.0); }
#endif
)",
                                     "", error);
    ASSERT_TRUE(shader) << error;
    auto& inv = camera->GetObject().AddComponent<Invert>();
    inv.material = std::make_shared<Material>(shader);
    PixelImage img = ctx->Frame();
    EXPECT_TRUE(Near(At(img, 80, 60), {0, 127, 255, 255}, 3)) << Str(At(img, 80, 60));
    EXPECT_TRUE(Near(At(img, 3, 3), {255, 255, 255, 255}, 3));  // black background inverted
    inv.fail = true;
    LogCapture log;
    PixelImage passed = ctx->Frame();
    EXPECT_TRUE(Near(At(passed, 80, 60), {255, 127, 0, 255}, 3)) << Str(At(passed, 80, 60));
}

// Assets decoded on a worker thread (as scene loads do) hold no GL objects yet; the main thread
// creates them at the first draw.
TEST_P(RenderGl, AssetsDecodedOnAWorkerDrawOnTheMainThread) {
    std::shared_ptr<Material> material;
    std::shared_ptr<Mesh> mesh;
    std::string error;
    std::thread worker([&] {
        std::string text = TestSupport::ReadFile(TestSupport::SourceRoot() + "/content/materials/Unlit.json");
        material = Material::FromJson(text, "materials/Unlit.json", error);
        mesh = Mesh::FromJson(R"({"primitive": "sphere", "radius": 1})", "meshes/ball.json", error);
    });
    worker.join();
    ASSERT_TRUE(material && mesh) << error;
    material->SetColor("_Color", {0, 1, 1, 1});
    Object& o = ctx->world->CreateObject("Ball");
    auto& r = o.AddComponent<MeshRenderer>();
    r.mesh = mesh;
    r.material = material;
    PixelImage img = ctx->Frame();
    EXPECT_TRUE(Near(At(img, 80, 60), {0, 255, 255, 255})) << Str(At(img, 80, 60));
}

INSTANTIATE_TEST_SUITE_P(Apis, RenderGl, ::testing::Values(false, true),
                         [](const auto& i) { return ApiName(i.param); });

}  // namespace
