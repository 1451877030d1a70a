// A font made for a process that never draws keeps no atlas bitmap, and lays text out exactly as
// one that keeps it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "platform/ui/Font.h"
#include "tests/support/TestSupport.h"

#include <stb_truetype.h>

namespace {

using Platform::Font;

// Restores the process-wide setting whatever the test does.
struct KeepBitmaps {
    explicit KeepBitmaps(bool keep) { Font::SetKeepAtlasBitmaps(keep); }
    ~KeepBitmaps() { Font::SetKeepAtlasBitmaps(true); }
};

std::shared_ptr<Font> Make(bool keepBitmap) {
    KeepBitmaps keep(keepBitmap);
    std::string error;
    auto font = Font::FromBytes(TestSupport::ReadFile(TestSupport::SourceRoot() + "/content/fonts/DejaVuSans.ttf"),
                                "DejaVuSans", error);
    EXPECT_TRUE(font) << error;
    return font;
}

TEST(Font, WithoutABitmapEveryGlyphSitsWhereItWouldWithOne) {
    EXPECT_TRUE(Font::KeepsAtlasBitmaps());
    const auto drawn = Make(true), laidOut = Make(false);
    ASSERT_TRUE(drawn && laidOut);
    EXPECT_TRUE(Font::KeepsAtlasBitmaps());  // the guard put it back

    EXPECT_TRUE(drawn->HasAtlasBitmap());
    EXPECT_EQ(drawn->Atlas().Width(), Font::AtlasSize);
    EXPECT_EQ(drawn->Atlas().Height(), drawn->AtlasHeight());
    EXPECT_EQ(laidOut->AtlasHeight(), drawn->AtlasHeight());
    EXPECT_EQ(drawn->Atlas().Pixels().size(), static_cast<size_t>(Font::AtlasSize) * drawn->AtlasHeight());
    EXPECT_TRUE(std::any_of(drawn->Atlas().Pixels().begin(), drawn->Atlas().Pixels().end(),
                            [](uint8_t p) { return p > 128; }));  // glyphs were drawn into it

    EXPECT_FALSE(laidOut->HasAtlasBitmap());
    EXPECT_EQ(laidOut->Atlas().Width(), 0);
    EXPECT_TRUE(laidOut->Atlas().Pixels().empty());

    EXPECT_EQ(laidOut->Ascent(), drawn->Ascent());
    EXPECT_EQ(laidOut->Descent(), drawn->Descent());
    EXPECT_EQ(laidOut->LineHeight(), drawn->LineHeight());
    for (uint32_t c = Font::FirstChar; c < Font::FirstChar + Font::CharCount; ++c) {
        const Font::Glyph &a = drawn->GetGlyph(c), &b = laidOut->GetGlyph(c);
        EXPECT_EQ(std::memcmp(&a, &b, sizeof a), 0) << "glyph " << c;
    }
}

// The atlas is cut to the rows its glyphs fill. Against the glyphs packed into the full square
// as stb packs them (the same packer, width and order): every texel of the square that is not
// blank must be in the atlas, the same, and every glyph's coordinates must land on the texels it
// was packed at, so text draws as it did from the square.
TEST(Font, TheAtlasHoldsEveryTexelOfTheGlyphsPackedIntoTheFullSquare) {
    const std::string bytes = TestSupport::ReadFile(TestSupport::SourceRoot() + "/content/fonts/DejaVuSans.ttf");
    const int side = Font::AtlasSize;
    std::vector<unsigned char> square(static_cast<size_t>(side) * side);
    std::vector<stbtt_packedchar> packed(Font::CharCount);
    stbtt_pack_context pack;
    ASSERT_TRUE(stbtt_PackBegin(&pack, square.data(), side, side, 0, 2, nullptr));
    stbtt_PackSetOversampling(&pack, 1, 1);
    ASSERT_TRUE(stbtt_PackFontRange(&pack, reinterpret_cast<const unsigned char*>(bytes.data()), 0,
                                    static_cast<float>(Font::BakeSize), Font::FirstChar, Font::CharCount,
                                    packed.data()));
    stbtt_PackEnd(&pack);

    const auto font = Make(true);
    ASSERT_TRUE(font);
    const int height = font->AtlasHeight();
    EXPECT_GT(height, 0);
    EXPECT_EQ(height & (height - 1), 0) << height << " is not a power of two";
    EXPECT_LT(height, side) << "the default font's glyphs should leave rows of the square blank";
    // A power of two just covering the glyphs: half of it would cut one off.
    int lowest = 0;
    for (const auto& p : packed) lowest = std::max<int>(lowest, p.y1);
    EXPECT_LE(lowest, height);
    EXPECT_GT(lowest, height / 2);

    // The atlas is bottom row first; the square is top row first.
    const auto& atlas = font->Atlas().Pixels();
    size_t differing = 0, lost = 0;
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) {
            const unsigned char want = square[static_cast<size_t>(y) * side + x];
            if (y >= height) {
                lost += want != 0;
                continue;
            }
            differing += atlas[static_cast<size_t>(height - 1 - y) * side + x] != want;
        }
    EXPECT_EQ(lost, 0u) << "texels of glyphs below the atlas's last row";
    EXPECT_EQ(differing, 0u);

    for (int i = 0; i < Font::CharCount; ++i) {
        const uint32_t c = Font::FirstChar + static_cast<uint32_t>(i);
        const Font::Glyph& g = font->GetGlyph(c);
        const stbtt_packedchar& p = packed[static_cast<size_t>(i)];
        EXPECT_EQ(g.u0 * side, p.x0) << "glyph " << c;
        EXPECT_EQ(g.u1 * side, p.x1) << "glyph " << c;
        EXPECT_EQ((1.0f - g.v1) * static_cast<float>(height), p.y0) << "glyph " << c;
        EXPECT_EQ((1.0f - g.v0) * static_cast<float>(height), p.y1) << "glyph " << c;
    }
}

}  // namespace
