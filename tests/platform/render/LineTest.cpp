// World-space line segments drawn over the scene (RenderDevice::DrawLines), both GL dialects, and
// the order and ownership of render overlays.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/Object.h"
#include "platform/core/Screen.h"
#include "platform/io/Assets.h"
#include "platform/render/Camera.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/Primitives.h"
#include "platform/render/RenderSettings.h"
#include "tests/platform/render/GlTestContext.h"

using namespace Platform;
using namespace RenderTest;

namespace {

// Draws its list through the camera's view-projection, as a debug overlay does.
class LinesOverlay : public RenderOverlay {
public:
    explicit LinesOverlay(const Camera& camera) : _camera(camera) {}
    void DrawOverlay(RenderDevice& device, glm::ivec2 screen) override {
        list.viewProjection =
            _camera.ProjectionMatrix(static_cast<float>(screen.x) / screen.y) * _camera.ViewMatrix();
        device.DrawLines(list, screen);
    }
    LineDrawList list;

private:
    const Camera& _camera;
};

const glm::vec4 kRed{1, 0, 0, 1}, kBlue{0, 0, 1, 1}, kGreen{0, 1, 0, 1};

class LinesGl : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override {
        RegisterRenderAssetLoaders();
        ctx = std::make_unique<GlFixture>(GetParam(), 160, 120);
        ASSERT_TRUE(ctx->Ok()) << ctx->error;
        Object& cam = ctx->world->CreateObject("Camera");
        cam.GetTransform().SetPosition({0, 0, -5});
        camera = &cam.AddComponent<Camera>();
        camera->backgroundColor = {0, 0, 0, 1};
        ctx->world->CreateObject("Environment").AddComponent<RenderSettings>().fog = false;
        lines = std::make_unique<LinesOverlay>(*camera);
        ctx->render->AddOverlay(*lines, OverlayOrder::WorldLines);
    }
    void TearDown() override {
        if (ctx && ctx->render && lines) ctx->render->RemoveOverlay(*lines);
    }

    Rgba AtWorld(const PixelImage& img, glm::vec3 p, glm::vec2 offset = {0, 0}) const {
        glm::vec3 s = camera->WorldToScreenPoint(p);
        return At(img, static_cast<int>(s.x + offset.x), static_cast<int>(s.y + offset.y));
    }

    std::unique_ptr<GlFixture> ctx;
    Camera* camera = nullptr;
    std::unique_ptr<LinesOverlay> lines;
};

// Each segment covers the pixels its points project to, in its own colour, and is no wider than
// asked: a few pixels to the side the background shows.
TEST_P(LinesGl, SegmentsLandOnTheirProjectedPixels) {
    struct Case {
        glm::vec3 from, to;
        glm::vec4 color;
        Rgba expected;
    };
    const Case cases[] = {
        {{-1.5f, 0.8f, 0.0f}, {1.5f, -0.2f, 3.0f}, kRed, {255, 0, 0, 255}},  // receding into the view
        {{-1.5f, -1.0f, 1.0f}, {1.5f, -1.0f, 1.0f}, kBlue, {0, 0, 255, 255}},
    };
    for (const Case& c : cases) lines->list.segments.push_back({c.from, c.to, c.color});
    PixelImage img = ctx->Frame();
    EXPECT_EQ(ctx->render->Stats().lines, 2);
    for (const Case& c : cases)
        for (float t : {0.05f, 0.25f, 0.5f, 0.75f, 0.95f}) {
            glm::vec3 p = glm::mix(c.from, c.to, t);
            EXPECT_TRUE(Near(AtWorld(img, p), c.expected)) << "t " << t << " found " << Str(AtWorld(img, p));
            for (float dy : {-4.0f, 4.0f})
                EXPECT_TRUE(Near(AtWorld(img, p, {0, dy}), {0, 0, 0, 255}))
                    << "t " << t << " dy " << dy << " found " << Str(AtWorld(img, p, {0, dy}));
        }
}

// Lines draw after the cameras with no depth test: a segment behind an opaque panel shows over it,
// and the panel itself is still drawn around it.
TEST_P(LinesGl, DrawnOverTheSceneEvenBehindASurface) {
    std::string error;
    auto unlit = Assets::Load<Material>("materials/Unlit.json", &error);
    ASSERT_TRUE(unlit) << error;
    auto green = std::make_shared<Material>(*unlit);
    green->SetColor("_Color", kGreen);
    Object& panel = ctx->world->CreateObject("Panel");
    auto& r = panel.AddComponent<MeshRenderer>();
    r.mesh = std::make_shared<Mesh>(Primitives::Box({2.0f, 2.0f, 0.1f}));
    r.material = green;
    lines->list.segments.push_back({{-3, 0, 2}, {3, 0, 2}, kRed});
    PixelImage img = ctx->Frame();
    EXPECT_TRUE(Near(AtWorld(img, {0, 0, 2}), {255, 0, 0, 255})) << Str(AtWorld(img, {0, 0, 2}));
    EXPECT_TRUE(Near(AtWorld(img, {2.5f, 0, 2}), {255, 0, 0, 255}));  // beside the panel
    EXPECT_TRUE(Near(AtWorld(img, {0, 0.6f, 0}), {0, 255, 0, 255})) << Str(AtWorld(img, {0, 0.6f, 0}));
}

// A segment that passes behind the camera is cut at the near plane: the part in front is drawn
// where it projects, nothing where the part behind would land if divided by its negative w, and a
// segment wholly behind draws nothing at all.
TEST_P(LinesGl, CutWherePassingBehindTheCamera) {
    const glm::vec3 front(1.0f, 0.5f, 3.0f), behind(-1.0f, -0.5f, -9.0f);  // camera at z = -5
    lines->list.segments.push_back({front, behind, kRed});
    lines->list.segments.push_back({{-1, 0.3f, -7}, {1, -0.3f, -8}, kGreen});
    PixelImage img = ctx->Frame();
    for (float t : {0.0f, 0.3f, 0.5f, 0.6f}) {  // the near plane is at t ≈ 0.64
        glm::vec3 p = glm::mix(front, behind, t);
        EXPECT_TRUE(Near(AtWorld(img, p), {255, 0, 0, 255}))
            << "t " << t << " found " << Str(AtWorld(img, p));
    }
    glm::vec4 clip =
        camera->ProjectionMatrix(160.0f / 120.0f) * camera->ViewMatrix() * glm::vec4(behind, 1.0f);
    ASSERT_LT(clip.w, 0.0f);
    glm::vec2 mirrored = (glm::vec2(clip) / clip.w * 0.5f + 0.5f) * glm::vec2(160, 120);
    EXPECT_TRUE(Near(At(img, static_cast<int>(mirrored.x), static_cast<int>(mirrored.y)), {0, 0, 0, 255}))
        << "drawn towards the mirrored end at " << mirrored.x << "," << mirrored.y;
    int green = 0;
    for (int y = 0; y < img.height; ++y)
        for (int x = 0; x < img.width; ++x) green += At(img, x, y).g > 40;
    EXPECT_EQ(green, 0) << "the segment behind the camera was drawn";
}

// A frame with many more segments than the last grows the buffer and still draws all of them;
// the next frame's shorter list shows only its own.
TEST_P(LinesGl, ListsGrowAndShrinkBetweenFrames) {
    lines->list.segments.push_back({{-2, 1, 0}, {2, 1, 0}, kRed});
    PixelImage first = ctx->Frame();
    EXPECT_TRUE(Near(AtWorld(first, {0, 1, 0}), {255, 0, 0, 255}));

    lines->list.Clear();
    const int n = 300;
    for (int i = 0; i < n; ++i) {
        float x = -2.5f + 5.0f * i / (n - 1);
        lines->list.segments.push_back({{x, -1.2f, 0}, {x, -0.8f, 0}, kBlue});
    }
    PixelImage many = ctx->Frame();
    EXPECT_EQ(ctx->render->Stats().lines, n);
    for (float x : {-2.5f, 0.0f, 2.5f})
        EXPECT_TRUE(Near(AtWorld(many, {x, -1.0f, 0}), {0, 0, 255, 255}))
            << x << " " << Str(AtWorld(many, {x, -1, 0}));
    EXPECT_TRUE(Near(AtWorld(many, {0, 1, 0}), {0, 0, 0, 255})) << "last frame's segment stayed";

    lines->list.Clear();
    lines->list.segments.push_back({{-2, 1, 0}, {2, 1, 0}, kRed});
    PixelImage again = ctx->Frame();
    EXPECT_TRUE(Near(AtWorld(again, {0, 1, 0}), {255, 0, 0, 255}));
    EXPECT_TRUE(Near(AtWorld(again, {2.5f, -1.0f, 0}), {0, 0, 0, 255})) << "a stale segment was drawn";
}

INSTANTIATE_TEST_SUITE_P(Apis, LinesGl, ::testing::Values(false, true),
                         [](const auto& i) { return ApiName(i.param); });

// ---- Overlays without a GPU ---------------------------------------------------------------------

class Recorder : public RenderOverlay {
public:
    Recorder(std::string name, std::vector<std::string>& log, bool* destroyed = nullptr)
        : _name(std::move(name)), _log(log), _destroyed(destroyed) {}
    ~Recorder() override {
        if (_destroyed) *_destroyed = true;
    }
    void DrawOverlay(RenderDevice& device, glm::ivec2 screen) override {
        _log.push_back(_name);
        LineDrawList list;
        list.segments.resize(3);
        device.DrawLines(list, screen);
    }

private:
    std::string _name;
    std::vector<std::string>& _log;
    bool* _destroyed;
};

// Debug lines go under the UI whichever was set up first; overlays of one order keep the order
// they were added in. An adopted overlay lives until it is removed. The null device counts what
// would have been drawn.
TEST(RenderOverlays, DrawInOrderAndAdoptedOnesAreReleasedOnRemoval) {
    Screen::SetSize(64, 64);
    World world;
    RenderSystem& render = RenderSystem::Install(world);
    std::vector<std::string> log;
    Recorder ui("ui", log), hud("hud", log);
    bool released = false;
    render.AddOverlay(ui);
    render.AddOverlay(hud, OverlayOrder::Ui);
    RenderOverlay& lines =
        render.AdoptOverlay(std::make_unique<Recorder>("lines", log, &released), OverlayOrder::WorldLines);
    render.AddOverlay(ui);  // a second add changes nothing
    EXPECT_EQ(render.FindOverlay<Recorder>(), &lines);

    world.Tick(1.0f / 60.0f);
    EXPECT_EQ(log, (std::vector<std::string>{"lines", "ui", "hud"}));
    EXPECT_EQ(render.Stats().lines, 9);
    EXPECT_EQ(render.Stats().drawCalls, 3);

    render.RemoveOverlay(lines);
    EXPECT_TRUE(released);
    log.clear();
    world.Tick(1.0f / 60.0f);
    EXPECT_EQ(log, (std::vector<std::string>{"ui", "hud"}));
    render.RemoveOverlay(ui);
    render.RemoveOverlay(hud);
}

}  // namespace
