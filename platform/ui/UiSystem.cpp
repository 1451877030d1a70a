/*
 * Runs the canvases of a world: it computes their rectangles, sends pointer events to what lies
 * under the pointer and draws the result. Step lays out first, then delivers input, and lays out
 * again if an event found a receiver. Layout fills the list _drawn from back to front; HitTest
 * reads it from the end, DrawOverlay from the start, so what is seen on top is also hit first. The
 * methods of the small UI components that need the layout's state or work with it are here too.
 */
#include "platform/ui/UiSystem.h"

#include <algorithm>
#include <cmath>

#include "platform/core/Log.h"
#include "platform/core/Object.h"
#include "platform/core/Screen.h"
#include "platform/input/Input.h"
#include "platform/render/Camera.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Font.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/Slider.h"

namespace Platform {

namespace {

bool IsReceiver(const Object& o) {
    return o.GetComponent<EventTrigger>() || o.GetComponent<Button>() || o.GetComponent<Slider>();
}

// The tolerance keeps rounding in the Transform's local and world conversions from passing for a
// move.
bool Differs(glm::vec3 a, glm::vec3 b) {
    return std::abs(a.x - b.x) + std::abs(a.y - b.y) + std::abs(a.z - b.z) > 1e-4f;
}

}  // namespace

// ---- Small components -------------------------------------------------------------------------

void RectTransform::SetPosition(const glm::vec3& p) {
    // The parent's frame as the last layout left it (laid out now if it never was): an object
    // that was hidden until this moment still lands exactly where it is put.
    Transform* parent = GetTransform().Parent();
    RectTransform* prt = parent ? parent->GetObject().GetComponent<RectTransform>() : nullptr;
    if (prt && !prt->_laidOut) UiSystem::Install(GetWorld()).Layout(GetWorld());
    Mapping pm;
    // Without a laid-out parent rectangle the parent is taken to be the whole screen, measured in
    // canvas units if it carries a Canvas. At scale 2 a 1920 × 1080 screen is 960 × 540 units;
    // with centred anchors, pixel (1000, 540) is unit (500, 270) and the anchored position becomes
    // (20, 0).
    glm::vec2 pmin(0.0f), pmax(static_cast<float>(Screen::Width()), static_cast<float>(Screen::Height()));
    if (prt && prt->_laidOut) {
        pm = prt->_map;
        pmin = prt->_rectMin;
        pmax = prt->_rectMax;
    } else if (Canvas* canvas = parent ? parent->GetObject().GetComponent<Canvas>() : nullptr) {
        float s = canvas->ScaleFactor(pmax);
        pm.scale = {s, s};
        pmax /= s;
    }
    glm::vec2 point = pm.Unmap(glm::vec2(p));
    glm::vec2 aMin = pmin + anchorMin * (pmax - pmin), aMax = pmin + anchorMax * (pmax - pmin);
    // Solves the layout's pivot equation for the offset, so the next layout arrives at the same
    // point.
    anchoredPosition = point - (aMin + (aMax - aMin) * pivot);
    _parentMap = pm;
    _parentMin = pmin;
    _parentMax = pmax;
    GetTransform().SetPosition({p.x, p.y, 0.0f});
    // Recorded after the move; otherwise the next layout would take this write for a move made
    // from outside and derive the anchored position again.
    _writtenLocal = GetTransform().LocalPosition();
    _laidOut = true;
}

glm::vec3 RectTransform::Position() const {
    return GetTransform().Position();
}

void RectTransform::Stretch() {
    anchorMin = {0, 0};
    anchorMax = {1, 1};
    sizeDelta = {0, 0};
    anchoredPosition = {0, 0};
}

void Slider::SetValue(float value) {
    // NaN has to go before the comparison below: it passes through clamp and equals nothing, so it
    // would be stored and announced as a change each time.
    value = std::clamp(std::isnan(value) ? 0.0f : value, 0.0f, 1.0f);
    if (value == _value) return;
    // Stored before the listeners run, so one that reads Value() sees the new value.
    _value = value;
    for (auto& l : _listeners) l(_value);
}

void Slider::Apply() {
    // The fill's left anchor is left alone. The handle's two x anchors coincide, which makes its
    // width its sizeDelta alone.
    if (RectTransform* f = fillRect.TryGet()) f->anchorMax.x = _value;
    if (RectTransform* h = handleRect.TryGet()) h->anchorMin.x = h->anchorMax.x = _value;
}

void Button::Click() {
    // A disabled or hidden button ignores the click; otherwise the bindings in onClick run before
    // the listeners added from code.
    if (!interactable || !IsActiveAndEnabled()) return;
    for (const MethodBinding& b : onClick) b.Invoke();
    for (auto& l : _listeners) l();
}

// ---- Layout -----------------------------------------------------------------------------------

UiSystem& UiSystem::Install(World& world) {
    UiSystem& ui = world.EnsureSystem<UiSystem>(Slots::UiLayout);
    // Install can be called again for the same world, as SetPosition does; the flag keeps the
    // overlay from being added twice.
    if (!ui._registered) {
        RegisterFontLoader();
        RenderSystem::Install(world).AddOverlay(ui);
        ui._registered = true;
        ui._world = &world;
    }
    return ui;
}

void UiSystem::AddCanvas(Canvas& canvas) {
    _canvases.emplace_back(canvas);
}

void UiSystem::ObjectsDestroyed(World&) {
    // The canvases are held as references that do not keep them alive, so the dead entries are
    // dropped here.
    _canvases.erase(
        std::remove_if(_canvases.begin(), _canvases.end(), [](const Ref<Canvas>& c) { return !c.Alive(); }),
        _canvases.end());
}

void UiSystem::Layout(World& world) {
    // Three passes: gather the root canvases with their unit-to-pixel maps, order them from back
    // to front, then walk each tree. The draw list is rebuilt from nothing each time.
    _drawn.clear();
    glm::vec2 screen(static_cast<float>(Screen::Width()), static_cast<float>(Screen::Height()));
    struct Root {
        Canvas* canvas;
        RectTransform::Mapping map;
        glm::vec2 size;
        ScreenRect rect;
        float depth;
    };
    std::vector<Root> roots;
    Camera* camera = nullptr;
    bool cameraLooked = false;
    for (const Ref<Canvas>& ref : _canvases) {
        Canvas* c = ref.TryGet();
        if (!c || c->GetObject().IsDestroyPending() || !c->IsActiveAndEnabled()) continue;
        Transform* parent = c->GetTransform().Parent();
        // A canvas below another one is no root: its objects are laid out in the walk of the outer
        // canvas, and would be listed twice if it were one.
        if (parent && parent->GetObject().GetComponentInParent<Canvas>()) continue;
        if (c->renderMode == CanvasRenderMode::WorldSpace) {
            // The camera is looked up at most once a layout, and not at all without a world-space
            // canvas.
            if (!cameraLooked) {
                camera = Camera::MainOf(world);
                cameraLooked = true;
            }
            if (!camera) continue;
            std::optional<Canvas::Placement> at = c->Place(*camera, c->GetTransform().Position(), screen);
            if (!at) continue;  // behind the camera: nothing to lay out or draw
            glm::vec2 size = c->referenceResolution;
            float s = at->pixelsPerUnit;
            if (c->keepInsideScreen)
                at->center += KeepInside(at->center - size * 0.5f * s, at->center + size * 0.5f * s, screen,
                                         c->screenMargin);
            // Centres the canvas on its projected point: 200 × 100 units at 0.5 pixels a unit
            // around (400, 300) cover (350, 275) to (450, 325). The centre already includes the
            // shift that keeps it on screen.
            RectTransform::Mapping map{at->center, size * 0.5f, {s, s}};
            roots.push_back({c, map, size, {map.Map({0, 0}), map.Map(size)}, at->depth});
        } else {
            float s = c->ScaleFactor(screen);
            // The root's size is the screen in canvas units: 1920 × 1080 at scale 1.5 gives 1280 ×
            // 720, with unit (0, 0) at pixel (0, 0).
            roots.push_back({c, {{0.0f, 0.0f}, {0.0f, 0.0f}, {s, s}}, screen / s, {{0, 0}, screen}, 0.0f});
        }
    }
    // The sort is stable, so canvases with equal sortOrder keep their order in _canvases.
    std::stable_sort(roots.begin(), roots.end(),
                     [](const Root& a, const Root& b) { return a.canvas->sortOrder < b.canvas->sortOrder; });
    // Among world-space canvases of one sort order the nearer ones cover the farther ones; the
    // screen-space canvases of that order keep their places.
    for (size_t begin = 0; begin < roots.size();) {
        size_t end = begin;
        std::vector<size_t> slots;
        std::vector<Root> signs;
        for (; end < roots.size() && roots[end].canvas->sortOrder == roots[begin].canvas->sortOrder; ++end)
            if (roots[end].canvas->renderMode == CanvasRenderMode::WorldSpace) {
                slots.push_back(end);
                signs.push_back(roots[end]);
            }
        std::stable_sort(signs.begin(), signs.end(),
                         [](const Root& a, const Root& b) { return a.depth > b.depth; });
        // Puts the sorted signs back into the places that world-space canvases held. A sign at
        // depth 2, a screen canvas and a sign at depth 5 become depth 5, the screen canvas, depth
        // 2.
        for (size_t i = 0; i < slots.size(); ++i) roots[slots[i]] = signs[i];
        begin = end;
    }
    for (const Root& root : roots) {
        Canvas& canvas = *root.canvas;
        const bool world = canvas.renderMode == CanvasRenderMode::WorldSpace;
        if (auto* rt = canvas.GetObject().GetComponent<RectTransform>()) {
            // A root's own rectangle covers its whole area; its anchors, size and pivot are not
            // consulted.
            rt->_rectMin = {0, 0};
            rt->_rectMax = root.size;
            rt->_map = rt->_parentMap = root.map;
            rt->_parentMin = {0, 0};
            rt->_parentMax = root.size;
            rt->_screen = root.rect;
            rt->_laidOut = true;
            rt->_writtenLocal = rt->GetTransform().LocalPosition();
            // Graphics on a world-space canvas are listed for drawing but not for the pointer.
            for (Graphic* g : canvas.GetObject().GetComponents<Graphic>()) AddDrawn(*g, *rt, !world);
        }
        for (Transform* child : canvas.GetTransform().Children())
            LayoutNode(child->GetObject(), root.map, {0, 0}, root.size, canvas);
    }
}

// Lays out one object and then its children, in depth-first order. parentMap, pmin and pmax
// describe the parent's rectangle in canvas units; an object without a RectTransform hands them on
// unchanged. An inactive object ends the walk for its whole branch, whose rectangles keep the
// values of their last layout.
void UiSystem::LayoutNode(Object& o, RectTransform::Mapping parentMap, glm::vec2 pmin, glm::vec2 pmax,
                          Canvas& canvas) {
    if (!o.ActiveInHierarchy() || o.IsDestroyPending()) return;
    // A world-space canvas's Transforms stay in the world: its rectangles follow their anchors.
    const bool screenSpace = canvas.renderMode != CanvasRenderMode::WorldSpace;
    RectTransform* rt = o.GetComponent<RectTransform>();
    RectTransform::Mapping map = parentMap;
    glm::vec2 rmin = pmin, rmax = pmax;
    if (rt) {
        // Must come before the children are visited, so that a fill or handle below the slider is
        // laid out with the new anchors in this same pass.
        if (Slider* slider = o.GetComponent<Slider>()) slider->Apply();
        Transform& t = o.GetTransform();
        glm::vec2 aMin = pmin + rt->anchorMin * (pmax - pmin), aMax = pmin + rt->anchorMax * (pmax - pmin);
        // Someone moved the Transform since the last layout: the rectangle goes where it was put.
        if (screenSpace && rt->_laidOut && Differs(t.LocalPosition(), rt->_writtenLocal))
            rt->anchoredPosition =
                parentMap.Unmap(glm::vec2(t.Position())) - (aMin + (aMax - aMin) * rt->pivot);
        // For a parent 0 to 800 wide, anchors 0.25 and 0.75 span 200 to 600; with sizeDelta −20, a
        // centred pivot and no offset the size is 380, the pivot point 400 and the rectangle 210
        // to 590.
        glm::vec2 size = (aMax - aMin) + rt->sizeDelta;
        glm::vec2 pivotPoint = aMin + (aMax - aMin) * rt->pivot + rt->anchoredPosition;
        rmin = pivotPoint - size * rt->pivot;
        rmax = rmin + size;
        // The pivot's pixel comes from the parent's map, so this object's scale leaves it in
        // place. The scales multiply down the tree, which is how an object's scale reaches its
        // children.
        map.origin = parentMap.Map(pivotPoint);
        map.pivotPoint = pivotPoint;
        map.scale = parentMap.scale * glm::vec2(t.LocalScale());
        rt->_rectMin = rmin;
        rt->_rectMax = rmax;
        rt->_map = map;
        rt->_parentMap = parentMap;
        rt->_parentMin = pmin;
        rt->_parentMax = pmax;
        glm::vec2 a = map.Map(rmin), b = map.Map(rmax);
        // A negative scale swaps the corners; sorting them keeps min below max, on which Contains
        // and Size rely.
        rt->_screen = {glm::min(a, b), glm::max(a, b)};
        if (screenSpace) {
            glm::vec3 want(map.origin, 0.0f);
            if (Differs(t.Position(), want)) t.SetPosition(want);
        }
        // Remembered whether or not the position was written, so a difference at the next layout
        // means that something else moved the object. It is the local position, so a parent's move
        // does not count as the child's own.
        rt->_writtenLocal = t.LocalPosition();
        rt->_laidOut = true;
        for (Graphic* g : o.GetComponents<Graphic>()) AddDrawn(*g, *rt, screenSpace);
    }
    // Children come after their parent's graphics in the list and so are drawn over them.
    for (Transform* child : o.GetTransform().Children())
        LayoutNode(child->GetObject(), map, rmin, rmax, canvas);
}

void UiSystem::AddDrawn(Graphic& g, RectTransform& rt, bool pointer) {
    // Also looks up the nearest button at or above the graphic, whose pressed tint it will take.
    // The search ends at the first canvas, after checking the canvas's own object for a button.
    Drawn d{&g, &rt, pointer, {}};
    if (pointer)
        for (Transform* t = &g.GetTransform(); t; t = t->Parent()) {
            if (Button* b = t->GetObject().GetComponent<Button>()) {
                d.button.Reset(b);
                break;
            }
            if (t->GetObject().GetComponent<Canvas>()) break;
        }
    _drawn.push_back(std::move(d));
}

// ---- Pointer events ---------------------------------------------------------------------------

void UiSystem::ShowPressed(Object* receiver, bool pressed) {
    if (!receiver) return;
    for (Button* b : receiver->GetComponents<Button>()) b->SetPressed(pressed);
}

Object* UiSystem::HitTest(glm::vec2 p) const {
    // From the end of the list, the topmost graphic first. Disabled graphics are in the list as
    // well, so that is tested here.
    for (auto it = _drawn.rbegin(); it != _drawn.rend(); ++it) {
        Graphic* g = it->graphic;
        if (!it->pointer || !g->raycastTarget || !g->IsActiveAndEnabled() || !it->rect->Rect().Contains(p))
            continue;
        // Climbs from the hit graphic to the nearest receiver, so pressing a button's label
        // reaches the button.
        for (Transform* t = &g->GetTransform(); t; t = t->Parent()) {
            if (IsReceiver(t->GetObject())) return &t->GetObject();
            if (t->GetObject().GetComponent<Canvas>()) break;
        }
        return nullptr;  // a graphic without a receiver still covers what is below it
    }
    return nullptr;
}

// Hands one event to the receiver's triggers first, then to its buttons or sliders. A null or
// inactive receiver is ignored, so callers pass what HitTest returned without checking it.
void UiSystem::Deliver(Object* receiver, EventTriggerType type, PointerEventData& data) {
    if (!receiver || !receiver->ActiveInHierarchy()) return;
    // Tells Step that handlers may have run and that a second layout is needed.
    _delivered = true;
    for (EventTrigger* trigger : receiver->GetComponents<EventTrigger>()) {
        if (!trigger->IsActiveAndEnabled()) continue;
        // A trigger that throws is logged and the remaining ones still get the event.
        try {
            trigger->Deliver(type, data);
        } catch (const std::exception& e) {
            Log::Error("A pointer event handler on " + receiver->Path() + " failed: " + e.what(), receiver);
        }
    }
    if (type == EventTriggerType::PointerClick)
        for (Button* b : receiver->GetComponents<Button>()) b->Click();
    // The value is the pointer's fraction of the width: x = 250 on a rectangle from 100 to 300
    // gives 0.75. Past the ends SetValue clamps it, and the width test avoids a division by zero.
    if (type == EventTriggerType::PointerDown || type == EventTriggerType::Drag)
        for (Slider* s : receiver->GetComponents<Slider>())
            if (s->interactable && s->IsActiveAndEnabled())
                if (auto* rt = receiver->GetComponent<RectTransform>(); rt && rt->Rect().Size().x > 0)
                    s->SetValue((data.position.x - rt->Rect().min.x) / rt->Rect().Size().x);
}

void UiSystem::ProcessPointer(World&, bool down, bool held, bool up, glm::vec2 position) {
    // The order within a frame is fixed: exit and enter, then press or drag, then release. The hit
    // test is done once, so these steps share one answer even if a handler moves something.
    PointerEventData data;
    data.position = position;
    data.delta = position - _lastPosition;
    data.pressPosition = _pressPosition;
    Object* hovered = HitTest(position);
    Object* previous = _hovered.TryGet();
    if (hovered != previous) {
        Deliver(previous, EventTriggerType::PointerExit, data);
        Deliver(hovered, EventTriggerType::PointerEnter, data);
        _hovered.Reset(hovered);
    }
    if (down) {
        _pressPosition = data.pressPosition = position;
        // The pressed object is held by reference and receives the drag and release events
        // wherever the pointer goes; if it is destroyed meanwhile, TryGet gives null and they are
        // skipped.
        _pressed.Reset(hovered);
        _dragging = false;
        Deliver(hovered, EventTriggerType::PointerDown, data);
        Deliver(hovered, EventTriggerType::InitializePotentialDrag, data);
    } else if (held && (position != _lastPosition)) {
        if (Object* pressed = _pressed.TryGet()) {
            // The first movement of any size starts the drag, so BeginDrag comes before the first
            // Drag. The frame of the press itself sends no drag.
            if (!_dragging) {
                _dragging = true;
                Deliver(pressed, EventTriggerType::BeginDrag, data);
            }
            Deliver(pressed, EventTriggerType::Drag, data);
        }
    }
    // The pressed look shows while the press stays over what it pressed.
    if (Object* pressed = _pressed.TryGet()) ShowPressed(pressed, held && !up && hovered == pressed);
    if (up) {
        if (Object* pressed = _pressed.TryGet()) {
            Deliver(pressed, EventTriggerType::PointerUp, data);
            // A click needs the release over the same receiver as the press; having dragged in
            // between does not prevent it. Drop goes to whatever is under the pointer, EndDrag to
            // what was pressed.
            if (hovered == pressed) Deliver(pressed, EventTriggerType::PointerClick, data);
            if (_dragging) {
                Deliver(pressed, EventTriggerType::EndDrag, data);
                Deliver(hovered, EventTriggerType::Drop, data);
            }
        }
        _pressed.Reset();
        _dragging = false;
    }
    // Saved last, since the delta and the movement test above compare against the previous frame.
    _lastPosition = position;
}

void UiSystem::Step(World& world) {
    _world = &world;
    // Comes before the input so that hit tests use this frame's rectangles.
    Layout(world);
    if (readInput) {
        bool down = Input::GetMouseButtonDown(0), held = Input::GetMouseButton(0),
             up = Input::GetMouseButtonUp(0);
        _delivered = false;
        ProcessPointer(world, down, held, up, Input::MousePosition());
        // Handlers may have shown, hidden or moved things; lay out again for drawing. A press
        // that reached no receiver (the finger stretching the arms) ran none.
        if (_delivered) Layout(world);
    }
}

// ---- Drawing ----------------------------------------------------------------------------------

void UiBuilder::Quad(glm::vec2 min, glm::vec2 max, glm::vec2 uvMin, glm::vec2 uvMax, const glm::vec4& color,
                     glm::vec2 localMin, glm::vec2 localMax, glm::vec2 half, float radius, float kind) {
    // Counted before the early return, so the quad totals and the flush decisions are the same
    // with and without drawing.
    ++counted;
    if (countOnly) return;
    auto base = static_cast<uint32_t>(list.vertices.size());
    glm::vec2 params(radius, kind);
    const glm::vec4 c = color * tint;
    list.vertices.push_back(
        {{min.x, min.y}, {uvMin.x, uvMin.y}, c, {localMin.x, localMin.y, half.x, half.y}, params});
    list.vertices.push_back(
        {{max.x, min.y}, {uvMax.x, uvMin.y}, c, {localMax.x, localMin.y, half.x, half.y}, params});
    list.vertices.push_back(
        {{max.x, max.y}, {uvMax.x, uvMax.y}, c, {localMax.x, localMax.y, half.x, half.y}, params});
    list.vertices.push_back(
        {{min.x, max.y}, {uvMin.x, uvMax.y}, c, {localMin.x, localMax.y, half.x, half.y}, params});
    // Two triangles over the four corners, which were added in the order lower left, lower right,
    // upper right, upper left. The indices are offset by the vertices already in the list.
    list.indices.insert(list.indices.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
}

void UiSystem::DrawOverlay(RenderDevice& device, glm::ivec2 screenSize) {
    // Replays _drawn into as few draws as the order allows: quads collect in one list until a
    // graphic needs another font's atlas.
    _list.Clear();
    _list.font = nullptr;
    _quads = 0;
    UiBuilder builder{_list};
    // Nothing is drawn on the null device: the quads (ten a glyph of an outlined label) are
    // counted, with the draws they would take, and never written.
    builder.countOnly = device.IsNull();
    // Ends a batch: adds its quads to the total, draws it or counts the draw, and empties the list
    // for the next one.
    auto flush = [&] {
        _quads += builder.counted;
        if (builder.countOnly)
            ++device.stats.drawCalls;
        else
            device.DrawUi(_list, screenSize);
        builder.counted = 0;
        _list.Clear();
    };
    for (const Drawn& d : _drawn) {
        if (!d.graphic->IsActiveAndEnabled()) continue;
        const Font* f = d.graphic->UsesFont();
        if (f) {
            const Texture2D* atlas = &f->Atlas();
            // Must flush before the atlas is replaced, as the waiting glyphs have coordinates in
            // the old one. Graphics without a font join the current batch: image, label, image,
            // label in one font make one draw, and a label in a second font starts another.
            if (_list.font && _list.font != atlas && builder.counted > 0) flush();
            _list.font = atlas;
        }
        const Button* button = d.button.TryGet();
        // Set for each graphic because the builder is shared; a pressed button's tint would
        // otherwise carry over to the graphics after it.
        builder.tint = button && button->Pressed() ? button->pressedTint : glm::vec4(1.0f);
        d.graphic->Build(*d.rect, builder);
    }
    // The last batch has no font change after it to send it off.
    if (builder.counted > 0) flush();
}

}  // namespace Platform
