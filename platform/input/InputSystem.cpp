/*
 * Gathers SDL events into live state between frames, and Step publishes that as the frame's input.
 * Events must therefore arrive before the Step that should show them. Pointer edges come from
 * flags set by the events or, when a source is in use, from comparing its state with the previous
 * frame's. Recording follows publishing, so it stores what the frame really saw.
 */
#include "platform/input/InputSystem.h"

#include "platform/input/InputState.h"

namespace Platform {

InputSystem::InputSystem() = default;

InputSystem::~InputSystem() {
    // The facade outlives the system: leave nothing pressed behind for the next world.
    InputDetail::Current() = InputDetail::FrameInput{};
}

void InputSystem::SetWindowSize(int width, int height) { SetWindowSize(width, height, width, height); }

void InputSystem::SetWindowSize(int width, int height, int pixelWidth, int pixelHeight) {
    // Sizes are kept at 1 or more because HandleEvent divides by them; a missing pixel size falls
    // back to the window's.
    _width = width > 0 ? width : 1;
    _height = height > 0 ? height : 1;
    _pixelWidth = pixelWidth > 0 ? pixelWidth : _width;
    _pixelHeight = pixelHeight > 0 ? pixelHeight : _height;
}

void InputSystem::SetPointerSource(std::shared_ptr<PointerSource> source) { _source = std::move(source); }

void InputSystem::PointerDown(glm::vec2 at) {
    _liveDown = true;
    // Stays set until Step even if the release comes first, so a quick tap still gives its down
    // edge.
    _downSeen = true;
    _livePosition = at;
}

void InputSystem::PointerUp(glm::vec2 at) {
    _liveDown = false;
    _upSeen = true;
    _livePosition = at;
}

void InputSystem::HandleEvent(const SDL_Event& e) {
    // Mouse events count in window units from the top left, fingers in fractions of the window.
    const float sx = static_cast<float>(_pixelWidth) / static_cast<float>(_width);
    const float sy = static_cast<float>(_pixelHeight) / static_cast<float>(_height);
    // In a 540 by 960 window with a 1080 by 1920 drawable, a mouse at (100, 200) becomes (200,
    // 1520).
    auto fromMouse = [&](int x, int y) {
        return glm::vec2(static_cast<float>(x) * sx, static_cast<float>(_height - y) * sy);
    };
    auto fromFinger = [&](float x, float y) { return glm::vec2(x * _pixelWidth, (1.0f - y) * _pixelHeight); };
    switch (e.type) {
        case SDL_MOUSEBUTTONDOWN:
            // SDL also reports touches as mouse events under this id; skipping them keeps one
            // touch from counting twice.
            if (e.button.which != SDL_TOUCH_MOUSEID && e.button.button == SDL_BUTTON_LEFT) PointerDown(fromMouse(e.button.x, e.button.y));
            break;
        case SDL_MOUSEBUTTONUP:
            if (e.button.which != SDL_TOUCH_MOUSEID && e.button.button == SDL_BUTTON_LEFT) PointerUp(fromMouse(e.button.x, e.button.y));
            break;
        case SDL_MOUSEMOTION:
            if (e.motion.which != SDL_TOUCH_MOUSEID) _livePosition = fromMouse(e.motion.x, e.motion.y);
            break;
        case SDL_FINGERDOWN:
            // The first finger owns the pointer and others are ignored until it lifts. A finger
            // already resting then does not take over; that needs a new touch.
            if (_fingerId < 0) {
                _fingerId = static_cast<int64_t>(e.tfinger.fingerId);
                PointerDown(fromFinger(e.tfinger.x, e.tfinger.y));
            }
            break;
        case SDL_FINGERMOTION:
            if (static_cast<int64_t>(e.tfinger.fingerId) == _fingerId) _livePosition = fromFinger(e.tfinger.x, e.tfinger.y);
            break;
        case SDL_FINGERUP:
            if (static_cast<int64_t>(e.tfinger.fingerId) == _fingerId) {
                _fingerId = -1;
                PointerUp(fromFinger(e.tfinger.x, e.tfinger.y));
            }
            break;
        case SDL_KEYDOWN:
            if (!e.key.repeat) {
                _keysHeld.insert(e.key.keysym.sym);
                _keysPressed.insert(e.key.keysym.sym);
            }
            break;
        // Only the held set changes, so a key tapped between frames is still reported as pressed.
        case SDL_KEYUP: _keysHeld.erase(e.key.keysym.sym); break;
        default: break;
    }
}

void InputSystem::Step(World&) {
    InputDetail::FrameInput& in = InputDetail::Current();
    // Read before held is overwritten below, since the source's edges depend on it.
    const bool wasHeld = in.held;
    if (_source) {
        // Without a sample for this frame the live state stands as it is.
        if (auto s = _source->Sample(_frame)) {
            _liveDown = s->down;
            _livePosition = s->position;
        }
        // A source that is down for frame 5 alone gives a down edge in 5 and an up edge in 6.
        in.down = _liveDown && !wasHeld;
        in.up = !_liveDown && wasHeld;
        in.held = _liveDown;
    } else {
        in.down = _downSeen;
        in.up = _upSeen;
        in.held = _liveDown;
    }
    in.position = _livePosition;
    // Cleared with a source too, so stale edges do not fire once it is removed.
    _downSeen = _upSeen = false;
    in.keysHeld = _keysHeld;
    // Pressed keys last one frame, so the set is handed over and the old one emptied; held keys
    // span frames and are copied.
    in.keysPressed.swap(_keysPressed);
    _keysPressed.clear();

    if (_recording) {
        PointerSample now{in.held, in.position};
        // A tap within one frame must survive the replay: record it as held for this frame.
        if (in.down && !in.held) now.down = true;
        // Only changes are stored: a still pointer held through frames 10 to 12 gives entries at
        // 10 and 13.
        if (!_recordedAny || !(now == _recorded)) {
            _recording->Set(_frame, now);
            _recorded = now;
            _recordedAny = true;
        }
    }
    // Advanced last, so sampling and recording use the same index, starting at 0.
    ++_frame;
}

}  // namespace Platform
