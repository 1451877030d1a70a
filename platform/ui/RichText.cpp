/*
 * Turns a UTF-8 string with colour tags into a flat list of code points, each with its final
 * colour. The parser walks the bytes once, keeping a stack of colours: an opening tag pushes, a
 * closing one pops, and anything else is decoded and takes the colour on top.
 */
#include "platform/ui/RichText.h"

#include <cctype>
#include <string>

namespace Platform {

namespace {

// Gives −1 for a character that is not a hex digit, which the colour parser takes as a malformed
// value.
int Hex(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// Reads one code point and moves i past it; i must be inside s. The lead byte gives the number of
// continuation bytes, six bits each: C3 A9 is (3 << 6) | 0x29 = 0xE9. A broken sequence yields
// 0xFFFD and leaves the offending byte to be read next.
uint32_t DecodeUtf8(std::string_view s, size_t& i) {
    auto b = static_cast<unsigned char>(s[i++]);
    int extra = b >= 0xF0 ? 3 : b >= 0xE0 ? 2 : b >= 0xC0 ? 1 : 0;
    if (b >= 0x80 && b < 0xC0) return 0xFFFD;
    uint32_t c = extra == 0 ? b : b & (0x3F >> extra);
    for (int k = 0; k < extra; ++k) {
        if (i >= s.size() || (static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) return 0xFFFD;
        c = (c << 6) | (static_cast<unsigned char>(s[i++]) & 0x3F);
    }
    return c;
}

}  // namespace

std::optional<glm::vec4> ParseColorValue(std::string_view v) {
    if (!v.empty() && v.front() == '"' && v.size() >= 2 && v.back() == '"') v = v.substr(1, v.size() - 2);
    if (!v.empty() && v[0] == '#') {
        v.remove_prefix(1);
        if (v.size() != 6 && v.size() != 8) return std::nullopt;
        glm::vec4 c(1.0f);
        // Two digits a channel; with six digits the loop stops after blue and alpha keeps the 1 it
        // started with.
        for (size_t k = 0; k < v.size() / 2; ++k) {
            int hi = Hex(v[2 * k]), lo = Hex(v[2 * k + 1]);
            if (hi < 0 || lo < 0) return std::nullopt;
            c[static_cast<int>(k)] = static_cast<float>(hi * 16 + lo) / 255.0f;
        }
        return c;
    }
    struct Named {
        const char* name;
        glm::vec4 c;
    };
    static const Named names[] = {
        {"red", {1, 0, 0, 1}},           {"green", {0, 0.5f, 0, 1}},  {"blue", {0, 0, 1, 1}},
        {"white", {1, 1, 1, 1}},         {"black", {0, 0, 0, 1}},     {"yellow", {1, 0.92f, 0.016f, 1}},
        {"cyan", {0, 1, 1, 1}},          {"magenta", {1, 0, 1, 1}},   {"grey", {0.5f, 0.5f, 0.5f, 1}},
        {"gray", {0.5f, 0.5f, 0.5f, 1}}, {"orange", {1, 0.65f, 0, 1}}};
    for (const Named& n : names)
        if (v == n.name) return n.c;
    return std::nullopt;
}

std::vector<RichChar> ParseRichText(std::string_view s, const glm::vec4& base, bool rich) {
    std::vector<RichChar> out;
    out.reserve(s.size());
    // The base colour stays at the bottom, so back() is valid; a /color with nothing left to close
    // is shown as text.
    std::vector<glm::vec4> stack{base};
    size_t i = 0;
    while (i < s.size()) {
        if (rich && s[i] == '<') {
            size_t close = s.find('>', i);
            if (close != std::string_view::npos) {
                std::string_view tag = s.substr(i + 1, close - i - 1);
                if (tag.rfind("color=", 0) == 0) {
                    if (auto c = ParseColorValue(tag.substr(6))) {
                        c->w *= base.w;  // a label that fades takes its tagged parts with it
                        stack.push_back(*c);
                        i = close + 1;
                        continue;
                    }
                } else if (tag == "/color" && stack.size() > 1) {
                    stack.pop_back();
                    i = close + 1;
                    continue;
                }
            }
        }
        // A '<' that opened no accepted tag also ends up here and is kept as an ordinary
        // character.
        uint32_t c = DecodeUtf8(s, i);
        out.push_back({c, stack.back()});
    }
    return out;
}

}  // namespace Platform
