/*
 * Checks a camera colour filter in three stages: the values it stores, the values it hands to its
 * material, and the pixels that come out. The first two need only a world, so they run without a
 * graphics context. The pixel tests render a plain background of one known colour through the
 * filter and compare the centre pixel with numbers worked out by hand. They run once for each
 * rendering API.
 */
#include "template/shaders/ColorFilter.h"

#include <gtest/gtest.h>

#include "platform/core/Log.h"
#include "platform/core/Object.h"
#include "platform/io/Assets.h"
#include "platform/render/Camera.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/Primitives.h"
#include "tests/platform/render/GlTestContext.h"

using namespace Platform;
using namespace RenderTest;
using Tarnwell::Template::Shaders::ColorFilter;

namespace {

// Loads the shipped material and returns a copy, so values pushed by a filter do not change the
// object the asset loader returned. If loading fails, the expectation reports the error and the
// result is null.
std::shared_ptr<Material> FilterMaterial() {
    RegisterRenderAssetLoaders();
    std::string error;
    auto m = Assets::Load<Material>("materials/ColorFilter.json", &error);
    EXPECT_TRUE(m) << error;
    return m ? std::make_shared<Material>(*m) : nullptr;
}

TEST(ColorFilter, FreshValuesClampsAndAddedCamera) {
    World w;
    Object& o = w.CreateObject("Camera");
    auto& f = o.AddComponent<ColorFilter>();
    EXPECT_TRUE(o.GetComponent<Camera>()) << "a camera comes with the filter";
    EXPECT_EQ(f.Saturation(), 1.0f);
    EXPECT_EQ(f.Brightness(), 1.0f);
    EXPECT_EQ(f.Tint(), glm::vec4(0.0f));
    // Saturation and brightness share the range 0 to 2: -1 is stored as 0 and 3 as 2, while both
    // ends and 1.5 stay as they are.
    struct Case {
        float in, stored;
    } cases[] = {{-1, 0}, {3, 2}, {1.5f, 1.5f}, {0, 0}, {2, 2}};
    for (const Case& c : cases) {
        f.SetSaturation(c.in);
        f.SetBrightness(c.in);
        EXPECT_EQ(f.Saturation(), c.stored) << c.in;
        EXPECT_EQ(f.Brightness(), c.stored) << c.in;
    }
    f.SetTint({2, -1, 0.5f, 7});  // the tint is not limited
    EXPECT_EQ(f.Tint(), glm::vec4(2, -1, 0.5f, 7));
    // The camera object keeps one camera when a filter is added to an object that has one.
    Object& c2 = w.CreateObject("Camera 2");
    c2.AddComponent<Camera>();
    c2.AddComponent<ColorFilter>();
    EXPECT_EQ(c2.GetComponents<Camera>().size(), 1u);
}

// The values reach the material on the next rendered frame (no GL needed for that).
TEST(ColorFilter, PushesItsValuesToTheMaterialEachFrame) {
    Screen::SetSize(64, 64);
    World w;
    auto& f = w.CreateObject("Camera").AddComponent<ColorFilter>();
    f.material = FilterMaterial();
    ASSERT_TRUE(f.material);
    f.SetTint({0.1f, 0.2f, 0.3f, 0.25f});
    f.SetSaturation(0.5f);
    f.SetBrightness(1.75f);
    w.Tick(1.0f / 60);
    // The tint is handed over whole, and its alpha once more as a separate amount, here 0.25.
    EXPECT_EQ(f.material->GetColor(ColorFilter::TintID), glm::vec4(0.1f, 0.2f, 0.3f, 0.25f));
    EXPECT_FLOAT_EQ(f.material->GetFloat(ColorFilter::TintAmountID), 0.25f);
    EXPECT_FLOAT_EQ(f.material->GetFloat(ColorFilter::SaturationID), 0.5f);
    EXPECT_FLOAT_EQ(f.material->GetFloat(ColorFilter::BrightnessID), 1.75f);
    EXPECT_EQ(Shader::PropertyName(ColorFilter::BrightnessID), "_Value");
}

// The parameter picks the API for the context. The filter pointer belongs to the world inside ctx,
// so it is valid only as long as ctx is.
class ColorFilterGl : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override {
        ctx = std::make_unique<GlFixture>(GetParam(), 64, 64);
        // A fatal failure here makes GoogleTest skip the test body, so no test runs without a
        // context.
        ASSERT_TRUE(ctx->Ok()) << ctx->error;
        Object& cam = ctx->world->CreateObject("Camera");
        cam.GetTransform().SetPosition({0, 0, -2});
        // In bytes this is about 204, 77 and 26 (0.3 * 255 = 76.5, rounded up), the values the
        // tests expect of an unfiltered image.
        cam.AddComponent<Camera>().backgroundColor = {0.8f, 0.3f, 0.1f, 1};  // the image: one colour
        filter = &cam.AddComponent<ColorFilter>();
        filter->material = FilterMaterial();
    }
    Rgba Centre() { return At(ctx->Frame(), 32, 32); }
    std::unique_ptr<GlFixture> ctx;
    ColorFilter* filter = nullptr;
};

// Changes one value at a time and puts the earlier ones back to neutral, so each result shows a
// single effect.
TEST_P(ColorFilterGl, SaturationTintAndBrightnessOnThePixels) {
    EXPECT_TRUE(Near(Centre(), {204, 77, 26, 255}, 2)) << "defaults leave the image as it is";

    filter->SetSaturation(0);
    Rgba grey = Centre();
    // The weighted sum is about 0.392, which gives a grey of 100 in all three channels.
    int lum = static_cast<int>((0.2126f * 0.8f + 0.7152f * 0.3f + 0.0722f * 0.1f) * 255 + 0.5f);
    EXPECT_TRUE(Near(grey, {lum, lum, lum, 255}, 2)) << Str(grey);

    filter->SetSaturation(1);
    filter->SetTint({0.1f, 0.9f, 0.4f, 1.0f});
    EXPECT_TRUE(Near(Centre(), {26, 230, 102, 255}, 2)) << "tint alpha 1 gives the tint colour";

    // Alpha 0 turns the tint off again, so black can only come from the brightness.
    filter->SetTint({0, 0, 0, 0});
    filter->SetBrightness(0);
    EXPECT_TRUE(Near(Centre(), {0, 0, 0, 255}, 1)) << "brightness 0 gives black";

    filter->SetBrightness(2);
    // Red would be 1.6 and stops at 255; green becomes 0.6 (153) and blue 0.2 (51).
    EXPECT_TRUE(Near(Centre(), {255, 153, 51, 255}, 2)) << "brightness 2 doubles, clamped";
}

// Without a material the picture still arrives unchanged, and the first log line names the cause.
TEST_P(ColorFilterGl, AMissingMaterialPassesTheImageThroughAndSaysSo) {
    filter->material = nullptr;
    LogCapture log;
    Rgba c = Centre();
    EXPECT_TRUE(Near(c, {204, 77, 26, 255}, 2)) << Str(c);
    ASSERT_FALSE(log.Lines().empty());
    EXPECT_NE(log.Lines().front().text.find("material is not assigned"), std::string::npos)
        << log.Lines().front().text;
}

INSTANTIATE_TEST_SUITE_P(Apis, ColorFilterGl, ::testing::Values(false, true),
                         [](const auto& i) { return ApiName(i.param); });

}  // namespace
