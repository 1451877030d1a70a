#pragma once
// The UI step: at frame step 9 it lays out every active canvas, then runs the pointer through
// the UI event system; at step 10 (as the render system's overlay) it draws the canvases in
// sort order over the cameras' images.
//
// Pointer events: the pointer's state for the frame comes from Input (or ProcessPointer in
// tests). It is hit-tested against the raycast-target graphics of screen-space canvases (a
// world-space canvas is a sign in the scene, never a control), topmost first (higher sort
// order, then later in the hierarchy); the receiver is the nearest object at or above the hit
// one that has an EventTrigger, Button or Slider. Receivers get PointerEnter/Exit as the pointer
// moves over them, PointerDown and InitializePotentialDrag on a press, BeginDrag/Drag/EndDrag
// while the press moves, PointerUp on release and PointerClick when released over the receiver
// it was pressed on (a Button's Click then runs).
#include <vector>

#include "platform/core/Ref.h"
#include "platform/core/World.h"
#include "platform/render/RenderSystem.h"
#include "platform/ui/EventTrigger.h"
#include "platform/ui/RectTransform.h"

namespace Platform {

class Button;
class Canvas;
class Graphic;
class RectTransform;

class UiSystem : public EngineSystem, public RenderOverlay {
public:
    static UiSystem& Install(World& world);
    // Canvases announce themselves when they are created, so a frame's layout walks only them
    // instead of searching every component of the world.
    void AddCanvas(Canvas& canvas);
    void ObjectsDestroyed(World& world) override;

    void Step(World& world) override;
    void DrawOverlay(RenderDevice& device, glm::ivec2 screenSize) override;

    // Lays out every canvas now (also done by Step).
    void Layout(World& world);
    // Runs one frame of pointer state through the event system.
    void ProcessPointer(World& world, bool down, bool held, bool up, glm::vec2 position);
    // The receiver object under a screen point, or nullptr.
    Object* HitTest(glm::vec2 position) const;

    // Set false to take the pointer only through ProcessPointer (tests).
    bool readInput = true;

    // Drawing statistics of the last frame (glyph quads included).
    int QuadCount() const { return _quads; }

private:
    struct Drawn {
        Graphic* graphic;
        RectTransform* rect;
        bool pointer;  // takes pointer events (screen-space canvases only)
        Ref<Button> button;  // the nearest button at or above it: its pressed look
    };
    void LayoutNode(Object& o, RectTransform::Mapping parentMap, glm::vec2 pmin, glm::vec2 pmax,
                    Canvas& canvas);
    void Deliver(Object* receiver, EventTriggerType type, PointerEventData& data);
    void AddDrawn(Graphic& g, RectTransform& rt, bool pointer);
    void ShowPressed(Object* receiver, bool pressed);

    World* _world = nullptr;
    bool _registered = false;
    std::vector<Drawn> _drawn;           // in draw order
    std::vector<Ref<Canvas>> _canvases;  // in creation order
    UiDrawList _list;
    int _quads = 0;
    Ref<Object> _hovered, _pressed;
    bool _dragging = false;
    bool _delivered = false;  // a pointer event reached a receiver this frame
    glm::vec2 _pressPosition{0.0f}, _lastPosition{0.0f};
};

}  // namespace Platform
