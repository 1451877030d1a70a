// A font made for a process that never draws keeps no atlas bitmap, and lays text out exactly as
// one that keeps it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "platform/ui/Font.h"
#include "tests/support/TestSupport.h"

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
    EXPECT_EQ(drawn->Atlas().Pixels().size(), static_cast<size_t>(Font::AtlasSize) * Font::AtlasSize);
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

}  // namespace
