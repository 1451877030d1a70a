// Two stretched arms drawn through the renderer: the tube shows only inside its clip range, at
// its offset, in its colour key's colour where the key acts. Both GL dialects.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "platform/core/Object.h"
#include "platform/io/Assets.h"
#include "platform/render/Camera.h"
#include "platform/render/Material.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/RenderSettings.h"
#include "platform/spline/PathMesh.h"
#include "platform/spline/SplinePath.h"
#include "tests/platform/render/GlTestContext.h"

using namespace Platform;
using namespace RenderTest;

namespace {

class ArmRender : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override {
        RegisterRenderAssetLoaders();
        ctx = std::make_unique<GlFixture>(GetParam(), 270, 480);
        ASSERT_TRUE(ctx->Ok()) << ctx->error;
        World& w = *ctx->world;
        Object& cam = w.CreateObject("Camera");
        cam.SetTag("MainCamera");
        cam.GetTransform().SetPosition({0, 3, -4});
        cam.GetTransform().LookAt({0, 0, 4});
        camera = &cam.AddComponent<Camera>();
        camera->backgroundColor = {0, 0, 0, 1};
        w.CreateObject("Environment").AddComponent<RenderSettings>().fog = false;
        std::string error;
        auto shared = Assets::Load<Material>("materials/VertexColor.json", &error);
        ASSERT_TRUE(shared) << error;
        material = std::make_shared<Material>(*shared);
        material->SetColor("_Color", {1, 1, 1, 1});
    }

    // A straight arm path from z 0 to z 10 at height 0, side x, shown between 0.1 and 0.6 of it,
    // lifted by 0.5 and red in the middle half of its clip range.
    PathMesh& AddArm(const char* name, float x) {
        World& w = *ctx->world;
        Object& pathObject = w.CreateObject(std::string(name) + " Path");
        auto& path = pathObject.AddComponent<SplinePath>();
        path.SetPoints({{{x, 0, 0}}, {{x, 0, 5}}, {{x, 0, 10}}});
        Object& arm = w.CreateObject(name);
        auto& mesh = arm.AddComponent<PathMesh>();
        mesh.path = Ref<SplinePath>(path);
        PathMeshChannel tube;
        tube.radius = 0.25f;
        mesh.channels = {tube};
        PathMeshOffsetKey lift;
        lift.start = 0.0;
        lift.end = 1.0;
        lift.centerStart = 0.0;
        lift.centerEnd = 1.0;
        lift.offset = {0.0f, 0.5f};
        mesh.offsetKeys = {lift};
        PathMeshColorKey red;
        red.start = 0.25;
        red.end = 0.75;
        red.centerStart = 0.0;
        red.centerEnd = 1.0;
        red.color = {1, 0, 0, 1};
        mesh.colorKeys = {red};
        mesh.SetClipRange(0.1, 0.6);
        arm.AddComponent<MeshRenderer>().material = material;
        return mesh;
    }

    Rgba Seen(const PixelImage& img, glm::vec3 world) const {
        glm::vec3 s = camera->WorldToScreenPoint(world);
        EXPECT_GT(s.z, 0.0f);
        return At(img, static_cast<int>(s.x), static_cast<int>(s.y));
    }

    std::unique_ptr<GlFixture> ctx;
    Camera* camera = nullptr;
    std::shared_ptr<Material> material;
};

TEST_P(ArmRender, TubeShowsOnlyInsideItsClipRangeAtItsOffsetInItsKeyColour) {
    AddArm("Right Arm", 1.0f);
    AddArm("Left Arm", -1.0f);
    PixelImage img = ctx->Frame();
    if (const char* dir = std::getenv("PUNCHRUN_DOCS_DIR"))
        WritePng(std::string(dir) + "/arms-" + ApiName(GetParam()) + ".png", img);

    for (float x : {1.0f, -1.0f}) {
        // The material shades the tube, so colours are judged by their balance, not their level.
        // Middle of the clip range (z 3.5), inside the colour key: red, on top of the lifted tube.
        Rgba middle = Seen(img, {x, 0.75f, 3.5f});
        EXPECT_TRUE(middle.r > 80 && middle.g < 20 && middle.b < 20) << "x " << x << ": " << Str(middle);
        // Near the clip start (z 1.5), outside the key: the tube's own white (grey when shaded).
        Rgba nearStart = Seen(img, {x, 0.75f, 1.5f});
        EXPECT_TRUE(nearStart.g > 60 && std::abs(nearStart.r - nearStart.g) < 30) << "x " << x << ": " << Str(nearStart);
        // Past the clip end (z 8) nothing is built; nor beside the tube.
        EXPECT_TRUE(Near(Seen(img, {x, 0.75f, 8.0f}), {0, 0, 0, 255})) << "x " << x;
        EXPECT_TRUE(Near(Seen(img, {x * 1.6f, 0.5f, 3.5f}), {0, 0, 0, 255})) << "x " << x;
        // The lifted tube ends at its top (0.75): a little above it there is only background.
        glm::vec3 top = camera->WorldToScreenPoint({x, 0.75f + 0.05f, 3.5f});
        glm::vec3 above = camera->WorldToScreenPoint({x, 0.75f + 0.45f, 3.5f});
        EXPECT_GT(above.y, top.y);
        EXPECT_TRUE(Near(At(img, static_cast<int>(above.x), static_cast<int>(above.y)), {0, 0, 0, 255})) << "x " << x;
    }
}

TEST_P(ArmRender, AnEmptyClipRangeDrawsNothing) {
    PathMesh& arm = AddArm("Arm", 0.0f);
    arm.SetClipRange(0.0, 0.0);
    PixelImage img = ctx->Frame();
    int lit = 0;
    for (int y = 0; y < img.height; ++y)
        for (int x = 0; x < img.width; ++x) {
            Rgba c = At(img, x, y);
            lit += (c.r + c.g + c.b) > 0;
        }
    EXPECT_EQ(lit, 0);
}

// The tube is built for the frame only when drawn, and a reader may build it in between: what
// the reader built must still reach the screen, and so must a change made after it.
TEST_P(ArmRender, ATubeAlreadyBuiltByAReaderIsStillDrawnAndFollowsLaterChanges) {
    PathMesh& arm = AddArm("Arm", 0.0f);
    ASSERT_GT(arm.Mesh().TriangleCount(), 0u);  // built here, before any frame
    auto lit = [&](const PixelImage& img, float z) { return !Near(Seen(img, {0.0f, 0.75f, z}), {0, 0, 0, 255}); };
    PixelImage first = ctx->Frame();
    EXPECT_TRUE(lit(first, 3.5f));
    EXPECT_FALSE(lit(first, 8.0f));
    arm.SetClipRange(0.1, 0.9);  // now reaches z 9
    const uint64_t version = arm.MeshVersion();  // read (and rebuilt) between frames again
    PixelImage second = ctx->Frame();
    EXPECT_EQ(arm.MeshVersion(), version);  // the frame had nothing left to rebuild
    EXPECT_TRUE(lit(second, 8.0f));
}

INSTANTIATE_TEST_SUITE_P(Apis, ArmRender, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& p) { return std::string(ApiName(p.param)); });

}  // namespace
