#pragma once
// The input of the current frame, written only by InputSystem at frame step 1 and read through
// the Input facade. Not part of the public API.
#include <glm/vec2.hpp>
#include <set>

namespace Platform::InputDetail {

struct FrameInput {
    bool down = false, held = false, up = false;
    glm::vec2 position{0.0f};
    std::set<int32_t> keysHeld, keysPressed;  // SDL keycodes
};

FrameInput& Current();

}  // namespace Platform::InputDetail
