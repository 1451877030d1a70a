#pragma once
// Pointer and keyboard input as the frame sees it.
//
// Mouse and touch are one primary pointer (the first finger down). Its state for a frame is
// fixed at frame step 1 by the InputSystem: pressed this frame, held, released this frame, and
// the position in pixels with the origin at the bottom-left corner, y up. A press and a release
// that both happen between two frames show up as a down edge and an up edge in the same frame.
#include <cstdint>
#include <glm/vec2.hpp>
#include <string_view>

namespace Platform {

// Keys the game and tools name; any other key is reachable by its SDL name (Input::GetKey("F5")).
enum class KeyCode { A, D, R, S, W, Space, Escape, Return, Left, Right, Up, Down, Count };

class Input {
public:
    // button 0 is the primary pointer (left mouse button or first finger); other buttons read false.
    static bool GetMouseButtonDown(int button);
    static bool GetMouseButton(int button);
    static bool GetMouseButtonUp(int button);
    static glm::vec2 MousePosition();

    static bool GetKey(KeyCode key);
    static bool GetKeyDown(KeyCode key);
    static bool GetKey(std::string_view sdlKeyName);
    static bool GetKeyDown(std::string_view sdlKeyName);
};

}  // namespace Platform
