/*
 * Answers pointer and key queries from one shared FrameInput, which InputSystem fills once per
 * frame. Keys given by enum or by name both become SDL keycodes, then are looked up in the held or
 * pressed set. The queries change nothing, so answers stay the same until the next fill.
 */
#include "platform/input/Input.h"

#include <SDL.h>

#include <string>

#include "platform/input/InputState.h"

namespace Platform {
namespace InputDetail {
// Created on first use, so queries made before any InputSystem exists read as nothing pressed.
FrameInput& Current() {
    static FrameInput input;
    return input;
}
}  // namespace InputDetail

namespace {
// A new KeyCode needs a case here, or it falls through to SDLK_UNKNOWN.
int32_t Code(KeyCode key) {
    switch (key) {
        case KeyCode::A: return SDLK_a;
        case KeyCode::D: return SDLK_d;
        case KeyCode::R: return SDLK_r;
        case KeyCode::S: return SDLK_s;
        case KeyCode::W: return SDLK_w;
        case KeyCode::Space: return SDLK_SPACE;
        case KeyCode::Escape: return SDLK_ESCAPE;
        case KeyCode::Return: return SDLK_RETURN;
        case KeyCode::Left: return SDLK_LEFT;
        case KeyCode::Right: return SDLK_RIGHT;
        case KeyCode::Up: return SDLK_UP;
        case KeyCode::Down: return SDLK_DOWN;
        case KeyCode::Count: break;
    }
    return SDLK_UNKNOWN;
}
// Copied into a string because SDL needs a terminating null, which a string_view does not promise.
int32_t Code(std::string_view name) { return SDL_GetKeyFromName(std::string(name).c_str()); }
}  // namespace

bool Input::GetMouseButtonDown(int button) { return button == 0 && InputDetail::Current().down; }
bool Input::GetMouseButton(int button) { return button == 0 && InputDetail::Current().held; }
bool Input::GetMouseButtonUp(int button) { return button == 0 && InputDetail::Current().up; }
glm::vec2 Input::MousePosition() { return InputDetail::Current().position; }

bool Input::GetKey(KeyCode key) { return InputDetail::Current().keysHeld.count(Code(key)) > 0; }
// Can be true while GetKey is false, when the key went down and up between two frames.
bool Input::GetKeyDown(KeyCode key) { return InputDetail::Current().keysPressed.count(Code(key)) > 0; }
bool Input::GetKey(std::string_view name) { return InputDetail::Current().keysHeld.count(Code(name)) > 0; }
bool Input::GetKeyDown(std::string_view name) { return InputDetail::Current().keysPressed.count(Code(name)) > 0; }

}  // namespace Platform
