#include "platform/ui/Font.h"

#include <atomic>
#include <cstring>
#include <mutex>

#include "platform/core/Log.h"
#include "platform/io/Files.h"

#define STB_TRUETYPE_IMPLEMENTATION
#define STB_RECT_PACK_IMPLEMENTATION
#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#endif
#include <stb_rect_pack.h>
#include <stb_truetype.h>
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif

namespace Platform {

namespace {

uint32_t Be32(const unsigned char* p) {
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
}

// The font reader trusts the table directory; refuse files whose tables lie outside the file
// before handing them over.
bool TablesInside(const std::string& bytes, std::string& why) {
    const auto* d = reinterpret_cast<const unsigned char*>(bytes.data());
    if (bytes.size() < 12) return why = "the file is too short", false;
    uint32_t tag = Be32(d);
    if (tag != 0x00010000u && tag != 0x74727565u /*true*/ && tag != 0x4F54544Fu /*OTTO*/)
        return why = "it does not start like a TrueType font", false;
    uint32_t tables = (uint32_t(d[4]) << 8) | d[5];
    if (tables == 0 || 12 + size_t(tables) * 16 > bytes.size())
        return why = "its table directory is cut off", false;
    for (uint32_t i = 0; i < tables; ++i) {
        const unsigned char* e = d + 12 + i * 16;
        uint64_t offset = Be32(e + 8), length = Be32(e + 12);
        if (offset + length > bytes.size()) return why = "a table lies outside the file", false;
    }
    return true;
}

std::atomic<bool> keepAtlasBitmaps{true};

}  // namespace

void Font::SetKeepAtlasBitmaps(bool keep) {
    keepAtlasBitmaps.store(keep, std::memory_order_relaxed);
}

bool Font::KeepsAtlasBitmaps() {
    return keepAtlasBitmaps.load(std::memory_order_relaxed);
}

std::shared_ptr<Font> Font::FromBytes(const std::string& bytes, const std::string& name, std::string& error) {
    std::string why;
    if (!TablesInside(bytes, why)) {
        error = "Font " + name + " is not a usable TrueType font: " + why;
        return nullptr;
    }
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
    stbtt_fontinfo info;
    if (!stbtt_InitFont(&info, data, 0)) {
        error = "Font " + name + " is not a usable TrueType font: required tables are missing";
        return nullptr;
    }
    auto font = std::make_shared<Font>();
    font->_name = name;
    // The glyphs are drawn to find where each lands in the atlas and how it sits on the line;
    // the bitmap itself is kept only for a process that may draw.
    const bool keep = KeepsAtlasBitmaps();
    std::vector<uint8_t> topDown(static_cast<size_t>(AtlasSize) * AtlasSize);
    stbtt_pack_context pack;
    std::array<stbtt_packedchar, CharCount> packed{};
    if (!stbtt_PackBegin(&pack, topDown.data(), AtlasSize, AtlasSize, 0, 2, nullptr)) {
        error = "Font " + name + ": the glyph atlas could not be made";
        return nullptr;
    }
    stbtt_PackSetOversampling(&pack, 1, 1);
    int ok = stbtt_PackFontRange(&pack, data, 0, static_cast<float>(BakeSize), FirstChar, CharCount,
                                 packed.data());
    stbtt_PackEnd(&pack);
    if (!ok) {
        error = "Font " + name + ": its glyphs do not fit the atlas";
        return nullptr;
    }
    float scale = stbtt_ScaleForPixelHeight(&info, static_cast<float>(BakeSize));
    int ascent, descent, gap;
    stbtt_GetFontVMetrics(&info, &ascent, &descent, &gap);
    font->_ascent = ascent * scale;
    font->_descent = descent * scale;
    font->_lineGap = gap * scale;
    // The packer fills rows from the top: the atlas keeps the rows down to the lowest glyph's,
    // as many as the next power of two (so the v coordinates below stay exact fractions). The
    // glyphs keep the texels and columns they were packed at.
    int height = 1;
    for (const stbtt_packedchar& p : packed)
        while (height < p.y1) height *= 2;
    font->_atlasHeight = height;
    font->_atlas = keep ? std::make_unique<Texture2D>(AtlasSize, height, Texture2D::Format::R8)
                        : std::make_unique<Texture2D>(0, 0, Texture2D::Format::R8);
    // The atlas goes to GL bottom row first; glyph coordinates flip to y up to match.
    if (keep) {
        auto& pixels = font->_atlas->Pixels();
        for (int y = 0; y < height; ++y)
            std::memcpy(&pixels[static_cast<size_t>(height - 1 - y) * AtlasSize],
                        &topDown[static_cast<size_t>(y) * AtlasSize], AtlasSize);
        font->_atlas->Changed();
    }
    const float invU = 1.0f / AtlasSize, invV = 1.0f / static_cast<float>(height);
    for (int i = 0; i < CharCount; ++i) {
        const stbtt_packedchar& p = packed[static_cast<size_t>(i)];
        font->_glyphs[static_cast<size_t>(i)] = {p.xoff,      -p.yoff2,           p.xoff2,
                                                 -p.yoff,     p.x0 * invU,        1.0f - p.y1 * invV,
                                                 p.x1 * invU, 1.0f - p.y0 * invV, p.xadvance};
    }
    return font;
}

std::shared_ptr<Font> Font::LoadFile(const std::string& fullPath, std::string& error) {
    std::string bytes;
    if (!Files::ReadText(fullPath, bytes, &error)) return nullptr;
    return FromBytes(bytes, fullPath, error);
}

std::shared_ptr<Font> Font::Default() {
    RegisterFontLoader();
    std::string error;
    auto font = Assets::Load<Font>("fonts/DejaVuSans.ttf", &error);
    static std::once_flag logged;
    if (!font) std::call_once(logged, [&] { Log::Error("The default font cannot be loaded: " + error); });
    return font;
}

const Font::Glyph& Font::GetGlyph(uint32_t c) const {
    if (c < FirstChar || c >= FirstChar + CharCount) c = '?';
    return _glyphs[c - FirstChar];
}

void RegisterFontLoader() {
    static std::once_flag once;
    std::call_once(once, [] {
        Assets::RegisterLoader<Font>(
            [](const std::string& path, std::string& error) { return Font::LoadFile(path, error); });
    });
}

}  // namespace Platform
