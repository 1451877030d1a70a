#pragma once
// Frame timing. The frame never reads the wall clock: every figure here advances by the dt
// handed to World::Tick, so a fixed dt makes the whole game deterministic.
#include <cstdint>

namespace Platform {

struct FrameTime {
    float deltaTime = 0.0f;          // scaled: unscaledDeltaTime × timeScale
    float unscaledDeltaTime = 0.0f;  // the tick's dt, clamped to maximumDeltaTime
    double time = 0.0;               // sum of scaled deltas
    double unscaledTime = 0.0;       // sum of unscaled deltas
    double realtimeSinceStartup = 0.0;  // sum of the ticks' dt before clamping
    float timeScale = 1.0f;          // 0 freezes gameplay; real-time work goes on
    float maximumDeltaTime = 0.1f;   // a long hitch never turns into one huge step
    float fixedDeltaTime = 1.0f / 60.0f;
    int64_t frameCount = 0;
};

}  // namespace Platform
