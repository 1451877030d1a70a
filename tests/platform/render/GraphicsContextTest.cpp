/*
 * Checks how a graphics context opens, picks its quality tier and reads pixels back, and how
 * images are saved as PNG. The plain tests need no window: they feed strings to the renderer and
 * tier parsers and bad input to WritePng. The parameterised tests run once per GL dialect, each
 * opening its own hidden context from the fixture's options. Within a context the order is open,
 * draw, read back, swap.
 */
#include "platform/render/GraphicsContext.h"

#include <epoxy/gl.h>
#include <gtest/gtest.h>

#include "tests/support/TestSupport.h"

using namespace Platform;

namespace {

class GraphicsContextTest : public ::testing::TestWithParam<bool> {
protected:
    // A hidden 64 × 48 window in the dialect under test.
    static GraphicsOptions Hidden() {
        GraphicsOptions o;
        o.width = 64;
        o.height = 48;
        o.visible = false;
        // GetParam is static, so this static helper can call it, but only while a TEST_P is
        // running.
        o.gles = GetParam();
        return o;
    }
};

TEST(GraphicsQuality, SoftwareRenderersAndTierNamesAreRecognised) {
    struct {
        const char* renderer;
        bool software;
    } renderers[] = {
        {"llvmpipe (LLVM 15.0.6, 256 bits)", true},
        {"softpipe", true},
        {"Google SwiftShader", true},
        {"ANGLE (Google, Vulkan 1.3.0 (SwiftShader Device (Subzero)), SwiftShader driver)", true},
        {"Mesa Intel(R) UHD Graphics 620 (KBL GT2)", false},
        {"AMD Radeon RX 6600 (navi23, LLVM 15.0.6, DRM 3.49)", false},
        {"", false},
    };
    // The AMD string names LLVM yet is hardware, so a match on "LLVM" alone would wrongly put that
    // card on the low tier.
    for (const auto& r : renderers) EXPECT_EQ(IsSoftwareRenderer(r.renderer), r.software) << r.renderer;

    struct {
        const char* text;
        bool known;
        GraphicsQuality tier;
    } names[] = {{"auto", true, GraphicsQuality::Auto}, {"LOW", true, GraphicsQuality::Low},
                 {"High", true, GraphicsQuality::High}, {"medium", false, GraphicsQuality::High},
                 {"", false, GraphicsQuality::High}};
    for (const auto& n : names) {
        // Starting from High shows that a rejected name such as "medium" leaves the caller's value
        // untouched.
        GraphicsQuality q = GraphicsQuality::High;
        EXPECT_EQ(ParseQuality(n.text, q), n.known) << n.text;
        EXPECT_EQ(q, n.tier) << n.text;
    }
    EXPECT_EQ(SettingsFor(GraphicsQuality::Low).msaaSamples, 0);
    EXPECT_LT(SettingsFor(GraphicsQuality::Low).shadowMapSize, SettingsFor(GraphicsQuality::High).shadowMapSize);
}

// Left to choose, a context on a software rasteriser opens without multisampling and says it is
// on the low tier; asked for high, the same driver multisamples.
TEST_P(GraphicsContextTest, AutoQualityFollowsTheRenderer) {
    GraphicsOptions o = Hidden();
    std::string error;
    auto gfx = GraphicsContext::Open(o, error);
    ASSERT_TRUE(gfx) << error;
    if (!IsSoftwareRenderer(gfx->Renderer())) {
        EXPECT_EQ(gfx->Quality(), GraphicsQuality::High) << gfx->Renderer();
        GTEST_SKIP() << "a hardware GPU (" << gfx->Renderer() << "): nothing more to see here";
    }
    EXPECT_EQ(gfx->Quality(), GraphicsQuality::Low);
    EXPECT_EQ(gfx->MsaaSamples(), 0);
    // Closes the first context before the second opens; assignment alone would destroy it only
    // after the new one existed.
    gfx.reset();
    o.quality = GraphicsQuality::High;
    gfx = GraphicsContext::Open(o, error);
    ASSERT_TRUE(gfx) << error;
    EXPECT_EQ(gfx->Quality(), GraphicsQuality::High);
    EXPECT_GT(gfx->MsaaSamples(), 0);
}

// The clear colour must come back from the readback, rows top-down: the top half is cleared
// red with a scissor, the bottom half blue.
TEST_P(GraphicsContextTest, OpensClearsAndReadsBackTopDown) {
    const GraphicsOptions o = Hidden();
    std::string error;
    auto gfx = GraphicsContext::Open(o, error);
    ASSERT_TRUE(gfx) << error;
    EXPECT_EQ(gfx->IsGles(), GetParam());
    EXPECT_EQ(gfx->DrawableSize(), glm::ivec2(64, 48));
    glViewport(0, 0, 64, 48);
    glClearColor(0, 0, 1, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glEnable(GL_SCISSOR_TEST);
    // GL counts rows from the bottom, so this box covers rows 24 to 47, the upper half; glClear
    // respects the scissor and leaves the blue below.
    glScissor(0, 24, 64, 24);
    glClearColor(1, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glDisable(GL_SCISSOR_TEST);
    // Read before Swap, because a swap leaves the back buffer's contents undefined.
    PixelImage img = gfx->ReadPixels();
    ASSERT_EQ(img.width, 64);
    ASSERT_EQ(img.height, 48);
    // Image row 2 is GL row 48 - 1 - 2 = 45, inside the red box; image row 45 is GL row 2, in the
    // blue.
    const uint8_t* top = img.Pixel(10, 2);
    const uint8_t* bottom = img.Pixel(10, 45);
    EXPECT_EQ(top[0], 255);
    EXPECT_EQ(top[2], 0);
    EXPECT_EQ(bottom[0], 0);
    EXPECT_EQ(bottom[2], 255);
    gfx->Swap();

    TestSupport::TempDir dir;
    std::string path = dir / "shot.png";
    ASSERT_TRUE(WritePng(path, img, &error)) << error;
    std::string bytes = TestSupport::ReadFile(path);
    // An 8-byte signature, 4-byte length and 4-byte chunk type put the width at bytes 16 to 19 and
    // the height at 20 to 23. Both sizes fit in their last byte, and this check keeps those
    // indexes in range.
    ASSERT_GT(bytes.size(), 24u);
    EXPECT_EQ(bytes.substr(1, 3), "PNG");
    // Width and height are big-endian in the IHDR chunk.
    EXPECT_EQ(static_cast<uint8_t>(bytes[19]), 64);
    EXPECT_EQ(static_cast<uint8_t>(bytes[23]), 48);
}

INSTANTIATE_TEST_SUITE_P(Apis, GraphicsContextTest, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Gles30" : "Gl33Core"; });

TEST(WritePng, RefusesAnEmptyImageAndAMissingDirectoryWithAMessage) {
    std::string error;
    EXPECT_FALSE(WritePng("/tmp/x.png", PixelImage{}, &error));
    EXPECT_NE(error.find("/tmp/x.png"), std::string::npos);
    // One complete RGBA pixel, so the directory is the only reason left to fail.
    PixelImage one{1, 1, {1, 2, 3, 4}};
    EXPECT_FALSE(WritePng("/nonexistent-dir/y.png", one, &error));
    EXPECT_NE(error.find("/nonexistent-dir/y.png"), std::string::npos);
}

}  // namespace
