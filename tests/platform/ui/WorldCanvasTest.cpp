// World-space canvases: signs standing at a world point, placed where the main camera sees that
// point, sized by their depth, facing the screen, never drawn from behind and never a control.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/core/Object.h"
#include "platform/core/Screen.h"
#include "platform/render/Camera.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"
#include "platform/ui/UiSystem.h"
#include "tests/platform/render/GlTestContext.h"

using namespace Platform;
using namespace RenderTest;

namespace {

constexpr float Width = 540, Height = 960;
// A 60° vertical field of view: at depth d, one world unit is this many pixels tall divided by d.
const float PixelsPerUnitAtDepthOne = 0.5f * Height / std::tan(glm::radians(30.0f));

Camera& MakeCamera(World& w, const char* tag = "MainCamera") {
    Object& o = w.CreateObject("Camera");
    o.SetTag(tag);
    auto& cam = o.AddComponent<Camera>();
    cam.fieldOfView = 60.0f;
    cam.backgroundColor = {0, 0, 0, 1};
    return cam;
}

struct Sign {
    Object* root;
    Canvas* canvas;
    RectTransform* plate;
    Image* image;
};

// A sign 1 world unit tall and 2 wide (400 × 200 canvas units) at a world point, with one
// picture covering it.
Sign MakeSign(World& w, glm::vec3 at, glm::vec4 color = {1, 1, 1, 1}, int sortOrder = 0) {
    Object& root = w.CreateObject("Sign");
    root.GetTransform().SetPosition(at);
    auto& canvas = root.AddComponent<Canvas>();
    canvas.renderMode = CanvasRenderMode::WorldSpace;
    canvas.referenceResolution = {400, 200};
    canvas.worldSize = 1.0f;
    canvas.sortOrder = sortOrder;
    Object& plate = w.CreateObject("Plate", &root.GetTransform());
    auto& rt = plate.AddComponent<RectTransform>();
    rt.Stretch();
    auto& image = plate.AddComponent<Image>();
    image.color = color;
    return {&root, &canvas, &rt, &image};
}

class WorldCanvas : public ::testing::Test {
protected:
    void SetUp() override { Screen::SetSize(static_cast<int>(Width), static_cast<int>(Height)); }
    void Layout() { UiSystem::Install(w).Layout(w); }
    World w;
};

// The sign's centre is where its point projects (worked out by hand from the field of view and
// the aspect), and its size is its world size seen at that depth.
TEST_F(WorldCanvas, SitsAtTheProjectionOfItsPointAndShrinksWithDepth) {
    MakeCamera(w);
    struct Case {
        glm::vec3 at;
        glm::vec2 center;
    } cases[] = {
        {{0, 0, 10}, {270, 480}},
        {{0, 0, 20}, {270, 480}},
        {{1, 2, 10},
         {270 + 270 * PixelsPerUnitAtDepthOne / 480 / 0.5625f * 0.1f,
          480 + 2 * PixelsPerUnitAtDepthOne / 10}},
        {{-3, -1, 40},
         {270 - 270 * PixelsPerUnitAtDepthOne / 480 / 0.5625f * 3 / 40, 480 - PixelsPerUnitAtDepthOne / 40}},
    };
    for (const Case& c : cases) {
        Sign s = MakeSign(w, c.at);
        Layout();
        const ScreenRect r = s.plate->Rect();
        const float tall = PixelsPerUnitAtDepthOne / c.at.z;
        EXPECT_NEAR(r.Center().x, c.center.x, 0.01f) << c.at.z;
        EXPECT_NEAR(r.Center().y, c.center.y, 0.01f) << c.at.z;
        EXPECT_NEAR(r.Size().y, tall, 0.01f) << c.at.z;
        EXPECT_NEAR(r.Size().x, 2 * tall, 0.01f) << c.at.z;
        w.Destroy(*s.root);
        w.Tick(0.0f);
    }
}

// Moving the object moves the sign, as a rising label moves; turning it changes nothing, since a
// sign always faces the screen.
TEST_F(WorldCanvas, FollowsItsObjectAndIgnoresItsRotation) {
    MakeCamera(w);
    Sign s = MakeSign(w, {0, 0, 10});
    Layout();
    const ScreenRect before = s.plate->Rect();
    s.root->GetTransform().SetEulerAngles({90, 30, 0});
    Layout();
    EXPECT_EQ(s.plate->Rect().min, before.min);
    EXPECT_EQ(s.plate->Rect().max, before.max);
    s.root->GetTransform().SetPosition({0, 1, 10});
    Layout();
    EXPECT_NEAR(s.plate->Rect().Center().y, 480 + PixelsPerUnitAtDepthOne / 10, 0.01f);
    // The layout leaves the picture's Transform in the world with the sign.
    EXPECT_EQ(s.plate->GetTransform().Position(), glm::vec3(0, 1, 10));
}

// The camera that counts is the one tagged as the main camera, wherever it stands among others.
TEST_F(WorldCanvas, IsSeenThroughTheMainCamera) {
    Camera& other = MakeCamera(w, "Untagged");
    other.GetTransform().SetPosition({0, 5, 0});
    Camera& main = MakeCamera(w);
    main.GetTransform().SetPosition({0, 0, -10});
    Sign s = MakeSign(w, {0, 0, 10});
    Layout();
    EXPECT_NEAR(s.plate->Rect().Center().y, 480, 0.01f);
    EXPECT_NEAR(s.plate->Rect().Size().y, PixelsPerUnitAtDepthOne / 20, 0.01f);
}

// Behind the camera, or nearer than its near plane, a sign draws nothing; in front it draws.
TEST_F(WorldCanvas, DrawsNothingBehindTheCamera) {
    Camera& cam = MakeCamera(w);
    Sign s = MakeSign(w, {0, 0, 10});
    UiSystem& ui = UiSystem::Install(w);
    struct Case {
        glm::vec3 at;
        int quads;
    } cases[] = {
        {{0, 0, 10}, 1},    {{0, 0, -10}, 0}, {{0, 0, cam.nearClip * 0.5f}, 0},
        {{4, 0, -0.5f}, 0}, {{0, 0, 2}, 1},
    };
    for (const Case& c : cases) {
        s.root->GetTransform().SetPosition(c.at);
        w.Tick(1.0f / 60.0f);
        EXPECT_EQ(ui.QuadCount(), c.quads) << c.at.x << ", " << c.at.z;
        EXPECT_EQ(ui.HitTest({270, 480}), nullptr);
    }
}

// A sign over a screen control neither takes the press nor hides the control from it.
TEST_F(WorldCanvas, IsNeverAPointerTarget) {
    MakeCamera(w);
    Object& screen = w.CreateObject("Screen");
    screen.AddComponent<Canvas>();
    Object& control = w.CreateObject("Control", &screen.GetTransform());
    control.AddComponent<RectTransform>().Stretch();
    control.AddComponent<Image>();
    int screenClicks = 0, signClicks = 0;
    control.AddComponent<Button>().AddListener([&] { ++screenClicks; });
    Sign s = MakeSign(w, {0, 0, 10}, {1, 1, 1, 1}, 10);
    s.plate->GetObject().AddComponent<Button>().AddListener([&] { ++signClicks; });
    UiSystem& ui = UiSystem::Install(w);
    ui.readInput = false;
    ui.Layout(w);
    ASSERT_TRUE(s.plate->Rect().Contains({270, 480}));
    EXPECT_EQ(ui.HitTest({270, 480}), &control);
    ui.ProcessPointer(w, true, true, false, {270, 480});
    ui.ProcessPointer(w, false, false, true, {270, 480});
    EXPECT_EQ(screenClicks, 1);
    EXPECT_EQ(signClicks, 0);
}

// A label's glyphs scale with the sign: twice as far, half as wide.
TEST_F(WorldCanvas, ALabelOnItShrinksWithDepth) {
    MakeCamera(w);
    Sign s = MakeSign(w, {0, 0, 10});
    s.image->SetEnabled(false);
    auto& label = s.plate->GetObject().AddComponent<Text>();
    label.text = "X 5";
    label.fontSize = 100;
    w.Tick(1.0f / 60.0f);
    const float near = label.LaidOutWidth();
    ASSERT_GT(near, 0.0f);
    s.root->GetTransform().SetPosition({0, 0, 20});
    w.Tick(1.0f / 60.0f);
    EXPECT_NEAR(label.LaidOutWidth(), near / 2, near * 0.02f);
}

TEST(CanvasRenderMode, IsReadByNameAndAnUnknownNameIsAnError) {
    struct Case {
        nlohmann::json in;
        CanvasRenderMode mode;
        std::string error;
    } cases[] = {
        {"WorldSpace", CanvasRenderMode::WorldSpace, ""},
        {"ScreenSpaceOverlay", CanvasRenderMode::ScreenSpaceOverlay, ""},
        {"Sideways", CanvasRenderMode::ScreenSpaceOverlay,
         "renderMode: unknown render mode \"Sideways\" (ScreenSpaceOverlay or WorldSpace)"},
        {1, CanvasRenderMode::ScreenSpaceOverlay,
         "renderMode: expected a render mode name (\"ScreenSpaceOverlay\" or \"WorldSpace\"), found an "
         "integer"},
    };
    for (const Case& c : cases) {
        Json::ReadReport report;
        Json::ReadContext context(report, Json::ReadOptions{.strict = true});
        CanvasRenderMode mode = CanvasRenderMode::ScreenSpaceOverlay;
        {
            auto key = context.Key("renderMode");
            Json::JsonCodec<CanvasRenderMode>::Read(c.in, mode, context);
        }
        EXPECT_EQ(mode, c.mode) << c.in;
        EXPECT_EQ(report.errors.empty() ? "" : report.errors.front().Text(), c.error) << c.in;
    }
}

// Real pixels: a sign draws at its projection, and of two signs at the same spot the nearer one
// covers the farther one whichever was made first.
class WorldCanvasGl : public ::testing::TestWithParam<bool> {};

TEST_P(WorldCanvasGl, DrawsAtItsProjectionNearerOverFarther) {
    GlFixture ctx(GetParam(), 270, 480);
    ASSERT_TRUE(ctx.Ok()) << ctx.error;
    World& w = *ctx.world;
    MakeCamera(w);
    // On 270 × 480 a unit at depth d is 415.7 / d pixels. Made nearest first, so that drawing in
    // the order made would put the farther ones on top.
    MakeSign(w, {1.2f, 0, 10}, {1, 0, 0, 1});  // red: x 143.3 to 226.5, y 219.2 to 260.8
    MakeSign(w, {0, 0, 20}, {0, 1, 0, 1});     // green: x 114.2 to 155.8, y 229.6 to 250.4
    MakeSign(w, {0, 0, 40}, {0, 0, 1, 1});     // blue: x 124.6 to 145.4, y 234.8 to 245.2
    PixelImage img = ctx.Frame();
    struct Case {
        int x, y;
        Rgba color;
    } cases[] = {
        {150, 240, {255, 0, 0, 255}},  // red over green
        {135, 240, {0, 255, 0, 255}},  // green over blue
        {120, 240, {0, 255, 0, 255}},  // green alone
        {200, 255, {255, 0, 0, 255}},  // red alone
        {230, 240, {0, 0, 0, 255}},    // right of red
        {135, 255, {0, 0, 0, 255}},    // above green
    };
    for (const Case& c : cases)
        EXPECT_TRUE(Near(At(img, c.x, c.y), c.color)) << c.x << ", " << c.y << ": " << Str(At(img, c.x, c.y));
}

INSTANTIATE_TEST_SUITE_P(Apis, WorldCanvasGl, ::testing::Values(false, true),
                         [](const auto& i) { return ApiName(i.param); });

}  // namespace

// A sign kept inside the screen moves just far enough to be read whole at the edges, keeps its
// size, and stays exactly where it projects when it is already inside; one bigger than the
// screen is centred.
TEST_F(WorldCanvas, KeptInsideTheScreenAtItsEdges) {
    struct Case {
        glm::vec3 at;
        bool partlyOff;  // without the rule, part of it would be off the screen
    } cases[] = {
        {{0, 0, 10}, false}, {{-3.2f, 0, 10}, true}, {{3.2f, 0, 10}, true},
        {{0, 5.6f, 10}, true}, {{-4, -6, 10}, true},
    };
    const float margin = 8.0f;
    for (const Case& k : cases) {
        World local;
        MakeCamera(local);
        Sign free = MakeSign(local, k.at);
        Sign kept = MakeSign(local, k.at);
        kept.canvas->keepInsideScreen = true;
        kept.canvas->screenMargin = margin;
        UiSystem::Install(local).Layout(local);
        const ScreenRect& a = free.plate->Rect();
        const ScreenRect& b = kept.plate->Rect();
        SCOPED_TRACE(testing::Message() << "at " << k.at.x << "," << k.at.y << "," << k.at.z);
        EXPECT_EQ(a.min.x < margin || a.min.y < margin || a.max.x > Width - margin || a.max.y > Height - margin,
                  k.partlyOff);
        EXPECT_GE(b.min.x, margin - 1e-3f);
        EXPECT_GE(b.min.y, margin - 1e-3f);
        EXPECT_LE(b.max.x, Width - margin + 1e-3f);
        EXPECT_LE(b.max.y, Height - margin + 1e-3f);
        EXPECT_NEAR(b.Size().x, a.Size().x, 1e-3f);
        EXPECT_NEAR(b.Size().y, a.Size().y, 1e-3f);
        if (!k.partlyOff) {
            EXPECT_NEAR(b.Center().x, a.Center().x, 1e-3f);
            EXPECT_NEAR(b.Center().y, a.Center().y, 1e-3f);
        }
    }
    // Wider than the screen (a sign 12 units wide at depth 1.5): centred across it.
    World local;
    MakeCamera(local);
    Sign big = MakeSign(local, {1, 0, 1.5f});
    big.canvas->keepInsideScreen = true;
    UiSystem::Install(local).Layout(local);
    EXPECT_NEAR(big.plate->Rect().Center().x, Width * 0.5f, 1e-2f);
}
