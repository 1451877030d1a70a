/*
 * Turns located content errors into single display lines, leaving out the separators of parts that
 * are empty.
 */
#include "platform/scene/ContentError.h"

namespace Platform {

// With file a.json, no object path, component Door and field speed, the line starts "a.json:
// Door.speed: ".
std::string ContentError::Text() const {
    std::string where = objectPath;
    if (!component.empty()) where += (where.empty() ? "" : "/") + component;
    if (!field.empty()) where += (where.empty() ? "" : ".") + field;
    std::string out = file;
    if (!where.empty()) out += (out.empty() ? "" : ": ") + where;
    return out + (out.empty() ? "" : ": ") + message;
}

std::vector<std::string> ErrorTexts(const std::vector<ContentError>& errors) {
    std::vector<std::string> out;
    out.reserve(errors.size());
    for (const auto& e : errors) out.push_back(e.Text());
    return out;
}

}  // namespace Platform
