#pragma once
// Frame step 1: turns the platform's events (or a pointer source) into this frame's input state.
#include <SDL.h>

#include <memory>
#include <set>

#include "platform/core/World.h"
#include "platform/input/PointerSource.h"

namespace Platform {

class InputSystem : public EngineSystem {
public:
    InputSystem();
    ~InputSystem() override;

    // The app hands every SDL event here before the frame's tick.
    void HandleEvent(const SDL_Event& event);
    // The window's size in SDL's window units (what mouse events count in) and its drawable's
    // size in pixels (what the screen and the UI count in; larger on a high-DPI display). The
    // pointer comes out in drawable pixels, y up. Without a drawable size the two are the same.
    void SetWindowSize(int width, int height);
    void SetWindowSize(int width, int height, int pixelWidth, int pixelHeight);

    // Replaces the live pointer with a source (nullptr: back to SDL events).
    void SetPointerSource(std::shared_ptr<PointerSource> source);
    // Records the pointer's state by frame as it is used, whatever its source.
    void StartRecording() { _recording = std::make_unique<PointerTimeline>(); }
    const PointerTimeline* Recording() const { return _recording.get(); }

    void Step(World& world) override;

    int64_t FrameIndex() const { return _frame; }

private:
    void PointerDown(glm::vec2 at);
    void PointerUp(glm::vec2 at);

    std::shared_ptr<PointerSource> _source;
    std::unique_ptr<PointerTimeline> _recording;
    PointerSample _recorded{};
    bool _recordedAny = false;
    int _width = 540, _height = 960;            // window units
    int _pixelWidth = 540, _pixelHeight = 960;  // drawable pixels
    int64_t _frame = 0;

    // Live state gathered from events since the last frame.
    bool _liveDown = false;
    bool _downSeen = false, _upSeen = false;
    glm::vec2 _livePosition{0.0f};
    int64_t _fingerId = -1;
    std::set<int32_t> _keysHeld, _keysPressed;
};

}  // namespace Platform
