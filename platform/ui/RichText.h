#pragma once
// Rich text as labels and the log write it: <color=#RRGGBBAA>…</color> (also #RRGGBB and a few
// names: red, green, blue, white, black, yellow, cyan, magenta, grey, orange). Tags nest; an
// unknown or broken tag is shown as written. A tag's alpha is multiplied by the label's, so a
// fading label fades its coloured parts too.
#include <cstdint>
#include <glm/vec4.hpp>
#include <optional>
#include <string_view>
#include <vector>

namespace Platform {

struct RichChar {
    uint32_t codepoint;
    glm::vec4 color;
};

// Decodes UTF-8 and the colour tags; characters outside tags get `baseColor`.
std::vector<RichChar> ParseRichText(std::string_view text, const glm::vec4& baseColor, bool rich = true);
std::optional<glm::vec4> ParseColorValue(std::string_view value);

}  // namespace Platform
