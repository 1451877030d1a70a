#pragma once
// A canvas: the root of a tree of rect transforms that the UI lays out and draws over the 3D view.
//
// Two render modes (scene field "renderMode"):
//   "ScreenSpaceOverlay" (the default): the canvas covers the whole screen; its children are laid
//     out over it, scaled from the reference resolution (1080 × 1920, portrait). How far it
//     scales is "screenMatchMode": "MatchWidthOrHeight" blends the width and height ratios by
//     matchWidthOrHeight; "Shrink" takes the smaller of the two, so the reference rectangle always
//     fits whole on the screen (tall phones and landscape alike) and anchored controls move out
//     to the edges; "Expand" takes the larger, so the reference rectangle covers the screen.
//   "WorldSpace": the canvas is a sign standing at its object's world position. Its rectangle is
//     the reference resolution in canvas units, worldSize world units tall, centred on the point
//     where the object's position projects through the main camera (the camera tagged
//     "MainCamera", else the first live one, as Camera::Main chooses). It is scaled by its depth
//     in front of that camera, so nearer canvases are bigger, and always faces the screen: the
//     object's rotation and scale are ignored. Nothing of it is drawn while the point is behind
//     the camera or nearer than its near plane, and its graphics never take pointer events. Its
//     rectangles follow their anchors only: the layout does not write the children's Transforms
//     (they stay with the canvas object in the world), so place things on it by their anchored
//     positions, not through their Transforms. With keepInsideScreen its rectangle is moved, as
//     a whole, just far enough to lie inside the screen less screenMargin pixels each side (a sign
//     near the edge of the view is still read whole).
//
// Canvases draw in ascending sort order; among world-space canvases of the same sort order the
// farther ones draw first. Hiding the canvas object (its active flag) hides and disables
// everything on it.
#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <optional>

#include "platform/core/Component.h"
#include "platform/io/Json.h"

namespace Platform {

class Camera;

enum class CanvasRenderMode { ScreenSpaceOverlay = 0, WorldSpace = 1 };
enum class CanvasScaleMatch { MatchWidthOrHeight = 0, Shrink = 1, Expand = 2 };

class Canvas : public Component {
public:
    CanvasRenderMode renderMode = CanvasRenderMode::ScreenSpaceOverlay;
    int sortOrder = 0;
    glm::vec2 referenceResolution{1080.0f, 1920.0f};
    // 0 scales by the width ratio, 1 by the height ratio, between them geometrically
    // (screen space only).
    float matchWidthOrHeight = 0.5f;
    CanvasScaleMatch screenMatchMode = CanvasScaleMatch::MatchWidthOrHeight;
    // World space only: keep the whole rectangle on the screen, this many pixels from its edges.
    bool keepInsideScreen = false;
    float screenMargin = 8.0f;
    // World units that the reference height spans (world space only).
    float worldSize = 1.0f;

    // Screen pixels per canvas unit for a screen size (screen space).
    float ScaleFactor(glm::vec2 screen) const;

    // Where a world-space canvas stands on the screen this frame.
    struct Placement {
        glm::vec2 center{0.0f};      // screen pixels, origin bottom-left
        float pixelsPerUnit = 0.0f;  // screen pixels per canvas unit
        float depth = 0.0f;          // distance in front of the camera along its view axis
    };
    // The placement of a world-space canvas standing at `world` seen through `camera` on a
    // screen of `screen` pixels; nothing when the point is behind the camera or nearer than its
    // near plane, or the canvas has no size.
    std::optional<Placement> Place(const Camera& camera, const glm::vec3& world, glm::vec2 screen) const;

    // Makes sure the world lays out and draws UI.
    void Created() override;

    template <class V>
    void Reflect(V& v) {
        v("renderMode", renderMode);
        v("sortOrder", sortOrder);
        v("referenceResolution", referenceResolution);
        v("matchWidthOrHeight", matchWidthOrHeight);
        v("screenMatchMode", screenMatchMode);
        v("worldSize", worldSize);
        v("keepInsideScreen", keepInsideScreen);
        v("screenMargin", screenMargin);
    }
    std::unique_ptr<Component> Clone() const override { return std::make_unique<Canvas>(*this); }
};

const char* CanvasRenderModeName(CanvasRenderMode mode);
const char* CanvasScaleMatchName(CanvasScaleMatch match);

// The shift that moves `rect` inside `screen` less `margin` each side; a rectangle wider or taller
// than that room is centred on it in that direction.
glm::vec2 KeepInside(glm::vec2 rectMin, glm::vec2 rectMax, glm::vec2 screen, float margin);

}  // namespace Platform

// Render modes are written by name in scene files; a name the engine does not know is an error
// listing the ones it does.
template <>
struct Platform::Json::JsonCodec<Platform::CanvasRenderMode> {
    static void Write(nlohmann::ordered_json& out, CanvasRenderMode value) {
        out = CanvasRenderModeName(value);
    }
    static void Read(const nlohmann::json& in, CanvasRenderMode& value, ReadContext& context);
};

template <>
struct Platform::Json::JsonCodec<Platform::CanvasScaleMatch> {
    static void Write(nlohmann::ordered_json& out, CanvasScaleMatch value) {
        out = CanvasScaleMatchName(value);
    }
    static void Read(const nlohmann::json& in, CanvasScaleMatch& value, ReadContext& context);
};
