#pragma once
// A TrueType font baked once into a one-channel glyph atlas (Latin-1 at a fixed pixel size) and
// scaled to each label's size. Content files: content/fonts/*.ttf; the engine's default is
// fonts/DejaVuSans.ttf.
//
// A process that never draws (no GL device to upload an atlas to) turns the bitmaps off before
// it loads a font: its text is still laid out from the same glyph metrics, and each font then
// holds no atlas bitmap (half a megabyte for the default font).
#include <array>
#include <memory>
#include <string>
#include <vector>

#include "platform/io/Assets.h"
#include "platform/render/Texture.h"

namespace Platform {

class Font {
public:
    static constexpr int BakeSize = 48;     // pixel height the atlas is drawn at
    // The atlas is this wide, and as tall as its glyphs need, rounded up to a power of two: the
    // glyphs are packed into AtlasSize × AtlasSize and the blank rows below the last one are
    // left out (DejaVuSans at 48 px needs 1024 × 512). Every row left out is a row less of the
    // bitmap, of its GL copy and of the upload in the first frame that draws text.
    static constexpr int AtlasSize = 1024;
    static constexpr int FirstChar = 32, CharCount = 224;

    struct Glyph {
        float x0, y0, x1, y1;  // quad relative to the pen, y up, at BakeSize
        float u0, v0, u1, v1;  // atlas coordinates
        float advance;
    };

    // nullptr and a message naming the file when it is not a usable TrueType font.
    static std::shared_ptr<Font> FromBytes(const std::string& bytes, const std::string& name,
                                           std::string& error);
    static std::shared_ptr<Font> LoadFile(const std::string& fullPath, std::string& error);
    // fonts/DejaVuSans.ttf through Assets; nullptr (logged once) when it cannot be loaded.
    static std::shared_ptr<Font> Default();

    // Whether fonts made from now on keep their atlas's bitmap (they do unless told otherwise).
    // Without it a font's Atlas() is an empty 0 × 0 texture; the glyphs are the same.
    static void SetKeepAtlasBitmaps(bool keep);
    static bool KeepsAtlasBitmaps();
    bool HasAtlasBitmap() const { return _atlas->Width() > 0; }
    // The atlas's height in texels, with or without its bitmap (the glyphs' v coordinates are
    // fractions of it).
    int AtlasHeight() const { return _atlasHeight; }

    // Glyph for a code point; unknown ones map to '?'.
    const Glyph& GetGlyph(uint32_t codepoint) const;
    float Ascent() const { return _ascent; }    // at BakeSize
    float Descent() const { return _descent; }  // negative
    float LineHeight() const { return _ascent - _descent + _lineGap; }
    const Texture2D& Atlas() const { return *_atlas; }
    const std::string& Name() const { return _name; }

private:
    std::string _name;
    std::array<Glyph, CharCount> _glyphs{};
    float _ascent = 0, _descent = 0, _lineGap = 0;
    int _atlasHeight = 0;
    std::unique_ptr<Texture2D> _atlas;
};

template <>
struct IsAsset<Font> : std::true_type {};

void RegisterFontLoader();

}  // namespace Platform
