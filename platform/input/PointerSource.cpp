/*
 * Answers per-frame queries from an ordered map of pointer changes and turns that map into JSON
 * text and back. ToJson walks the map by ascending frame, which is the order FromJson insists on
 * when it checks a recording entry by entry.
 */
#include "platform/input/PointerSource.h"

#include <cmath>

#include <nlohmann/json.hpp>

namespace Platform {

std::optional<PointerSample> PointerTimeline::Sample(int64_t frame) {
    // Only an exact frame matches: with changes at 3 and 10, frame 5 yields nothing and the caller
    // keeps the state from 3.
    auto it = _changes.find(frame);
    if (it == _changes.end()) return std::nullopt;
    return it->second;
}

std::string PointerTimeline::ToJson(int width, int height) const {
    nlohmann::ordered_json j;
    j["format"] = "punchrun-pointer";
    j["version"] = 1;
    j["width"] = width;
    j["height"] = height;
    // Must stay the last key added: ordered_json keeps its members in a vector, so a later
    // insertion could leave this reference dangling.
    auto& changes = j["changes"] = nlohmann::ordered_json::array();
    for (auto& [frame, s] : _changes) changes.push_back({frame, s.down ? 1 : 0, s.position.x, s.position.y});
    return j.dump() + "\n";
}

bool PointerTimeline::FromJson(std::string_view text, PointerTimeline& out, std::string& error) {
    // The false turns exceptions off, so a syntax error comes back as a discarded value.
    nlohmann::json j = nlohmann::json::parse(text, nullptr, false);
    if (j.is_discarded()) {
        error = "not valid JSON";
        return false;
    }
    // Every check reads a value only after testing its type: nlohmann throws on a wrong-typed
    // read, and a recording is user input.
    const auto format = j.is_object() ? j.find("format") : j.end();
    if (!j.is_object() || format == j.end() || !format->is_string() || *format != "punchrun-pointer") {
        error = "not a pointer recording (\"format\" is not \"punchrun-pointer\")";
        return false;
    }
    if (!j.contains("changes") || !j["changes"].is_array()) {
        error = "\"changes\" is missing or not an array";
        return false;
    }
    PointerTimeline t;
    // Starting at -1 lets frame 0 pass as the first entry.
    int64_t previous = -1;
    for (size_t i = 0; i < j["changes"].size(); ++i) {
        const auto& c = j["changes"][i];
        if (!c.is_array() || c.size() != 4 || !c[0].is_number_integer() || !c[1].is_number_integer() ||
            !c[2].is_number() || !c[3].is_number()) {
            error = "changes[" + std::to_string(i) + "]: expected [frame, down, x, y]";
            return false;
        }
        int64_t frame = c[0].get<int64_t>();
        if (frame < 0 || frame <= previous) {
            error = "changes[" + std::to_string(i) + "]: frames must be non-negative and increasing";
            return false;
        }
        previous = frame;
        const double x = c[2].get<double>(), y = c[3].get<double>();
        constexpr double Far = 1e7;  // pixels: anything beyond is not a place on a screen
        // The negated form also refuses NaN, for which every <= is false, and it runs before the
        // values are narrowed to float.
        if (!(std::fabs(x) <= Far) || !(std::fabs(y) <= Far)) {
            error = "changes[" + std::to_string(i) + "]: x and y must be pixel positions";
            return false;
        }
        t.Set(frame, {c[1].get<int64_t>() != 0, {static_cast<float>(x), static_cast<float>(y)}});
    }
    // Assigned only after every entry has passed, so a failed read leaves the caller's timeline
    // untouched.
    out = std::move(t);
    return true;
}

}  // namespace Platform
