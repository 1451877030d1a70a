/*
 * Does the arithmetic that sizes and places a canvas: one scale for a screen-space canvas, a
 * projected centre and scale for a world-space one, and the shift that keeps a rectangle on the
 * screen. It also holds the enum names, which the scene codecs share for writing and reading.
 */
#include "platform/ui/Canvas.h"

#include <algorithm>
#include <cmath>

#include "platform/render/Camera.h"
#include "platform/ui/UiSystem.h"

namespace Platform {

float Canvas::ScaleFactor(glm::vec2 screen) const {
    if (referenceResolution.x <= 0 || referenceResolution.y <= 0 || screen.x <= 0 || screen.y <= 0)
        return 1.0f;
    // Logarithms make the blend geometric. A 2160 × 1920 screen over a 1080 × 1920 reference gives
    // w = 1 and h = 0: Shrink returns 1, Expand 2, and an even match about 1.41.
    float w = std::log2(screen.x / referenceResolution.x), h = std::log2(screen.y / referenceResolution.y);
    if (screenMatchMode == CanvasScaleMatch::Shrink) return std::exp2(std::min(w, h));
    if (screenMatchMode == CanvasScaleMatch::Expand) return std::exp2(std::max(w, h));
    float m = std::clamp(matchWidthOrHeight, 0.0f, 1.0f);
    return std::exp2(w + (h - w) * m);
}

std::optional<Canvas::Placement> Canvas::Place(const Camera& camera, const glm::vec3& world,
                                               glm::vec2 screen) const {
    // The negated comparisons also turn away NaN sizes.
    if (!(referenceResolution.y > 0.0f) || !(worldSize > 0.0f) || screen.x <= 0 || screen.y <= 0)
        return std::nullopt;
    glm::vec3 projected = camera.WorldToScreenPoint(world, screen);
    if (!(projected.z > camera.nearClip)) return std::nullopt;
    // A sign facing the screen at that depth: the projection's vertical focal length turns world
    // height into a share of the screen's height.
    const float focal = camera.ProjectionMatrix(screen.x / screen.y)[1][1];
    const float pixelsPerWorldUnit = focal * 0.5f * screen.y / projected.z;
    Placement p;
    p.center = glm::vec2(projected);
    // worldSize over the reference height is world units per canvas unit. With focal 2, a screen
    // 1000 pixels high and depth 10, a world unit is 100 pixels; worldSize 1.92 over 1920 then
    // gives 0.1 pixels per canvas unit.
    p.pixelsPerUnit = pixelsPerWorldUnit * worldSize / referenceResolution.y;
    p.depth = projected.z;
    return p;
}

void Canvas::Created() {
    UiSystem::Install(GetWorld()).AddCanvas(*this);
}

const char* CanvasRenderModeName(CanvasRenderMode mode) {
    return mode == CanvasRenderMode::WorldSpace ? "WorldSpace" : "ScreenSpaceOverlay";
}

// A new mode needs its own case here, or it is written under the default's name, and an entry in
// the codec's list below, or its name is refused on reading.
const char* CanvasScaleMatchName(CanvasScaleMatch match) {
    switch (match) {
        case CanvasScaleMatch::Shrink: return "Shrink";
        case CanvasScaleMatch::Expand: return "Expand";
        default: return "MatchWidthOrHeight";
    }
}

glm::vec2 KeepInside(glm::vec2 rectMin, glm::vec2 rectMax, glm::vec2 screen, float margin) {
    glm::vec2 shift(0.0f);
    for (int axis = 0; axis < 2; ++axis) {
        const float low = margin, high = screen[axis] - margin;
        // Tested first because a rectangle too big for the room can cross both edges, and fixing
        // one would push it further over the other. With screen 1000 and margin 8 the room is 8 to
        // 992: 0 to 1200 shifts by -100 to centre, 950 to 1050 by -58.
        if (rectMax[axis] - rectMin[axis] > high - low)
            shift[axis] = (low + high) * 0.5f - (rectMin[axis] + rectMax[axis]) * 0.5f;
        else if (rectMin[axis] < low)
            shift[axis] = low - rectMin[axis];
        else if (rectMax[axis] > high)
            shift[axis] = high - rectMax[axis];
    }
    return shift;
}

}  // namespace Platform

void Platform::Json::JsonCodec<Platform::CanvasRenderMode>::Read(const nlohmann::json& in,
                                                                 CanvasRenderMode& value,
                                                                 ReadContext& context) {
    // The type check must come first, as get_ref throws when the value is not a string. On either
    // error the caller's value keeps what it had.
    if (!in.is_string())
        return context.TypeError("a render mode name (\"ScreenSpaceOverlay\" or \"WorldSpace\")", in);
    const std::string& name = in.get_ref<const std::string&>();
    for (CanvasRenderMode mode : {CanvasRenderMode::ScreenSpaceOverlay, CanvasRenderMode::WorldSpace})
        if (name == CanvasRenderModeName(mode)) {
            value = mode;
            return;
        }
    context.Error("unknown render mode \"" + name + "\" (ScreenSpaceOverlay or WorldSpace)");
}

void Platform::Json::JsonCodec<Platform::CanvasScaleMatch>::Read(const nlohmann::json& in,
                                                                 CanvasScaleMatch& value,
                                                                 ReadContext& context) {
    if (!in.is_string())
        return context.TypeError("a screen match mode name (\"MatchWidthOrHeight\", \"Shrink\" or \"Expand\")",
                                 in);
    const std::string& name = in.get_ref<const std::string&>();
    // Comparing with the writer's own names keeps both directions in step; the match is exact,
    // including case.
    for (CanvasScaleMatch match : {CanvasScaleMatch::MatchWidthOrHeight, CanvasScaleMatch::Shrink,
                                   CanvasScaleMatch::Expand})
        if (name == CanvasScaleMatchName(match)) {
            value = match;
            return;
        }
    context.Error("unknown screen match mode \"" + name + "\" (MatchWidthOrHeight, Shrink or Expand)");
}
