#pragma once
// A frame of a world split into the physics stage, the render stage and everything outside
// them, by marker systems that note the time just before and after each stage. Shared by the
// benchmarks that need to say where a frame's time goes.
//
//     FrameClock clock;
//     clock.Install(world);
//     clock.Begin(); world.Tick(dt); clock.End();
//     clock.Physics(), clock.Render(), clock.Outside()
#include <chrono>

#include "platform/core/World.h"

namespace BenchSupport {

class FrameClock {
public:
    using Clock = std::chrono::steady_clock;

    // Adds the four markers to the world; the clock must outlive it.
    void Install(Platform::World& world) {
        using Platform::Stage;
        world.AddSystem<EnterPhysicsMarker>({Stage::Physics, -1}, this, &FrameClock::EnterPhysics);
        world.AddSystem<LeavePhysicsMarker>({Stage::Physics, 1}, this, &FrameClock::LeavePhysics);
        world.AddSystem<EnterRenderMarker>({Stage::Render, -1}, this, &FrameClock::EnterRender);
        world.AddSystem<LeaveRenderMarker>({Stage::Render, 1}, this, &FrameClock::LeaveRender);
    }

    void Begin() { _outside = _physics = _render = Clock::duration::zero(), _mark = Clock::now(); }
    void End() { Lap(_outside); }

    double Outside() const { return Seconds(_outside); }
    double Physics() const { return Seconds(_physics); }
    double Render() const { return Seconds(_render); }
    // The frame without its render stage.
    double Frame() const { return Seconds(_outside + _physics); }

private:
    void EnterPhysics() { Lap(_outside); }
    void LeavePhysics() { Lap(_physics); }
    void EnterRender() { Lap(_outside); }
    void LeaveRender() { Lap(_render); }
    void Lap(Clock::duration& into) {
        const auto now = Clock::now();
        into += now - _mark;
        _mark = now;
    }
    static double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

    class Marker : public Platform::EngineSystem {
    public:
        Marker(FrameClock* clock, void (FrameClock::*mark)()) : _clock(clock), _mark(mark) {}
        void Step(Platform::World&) override { (_clock->*_mark)(); }

    private:
        FrameClock* _clock;
        void (FrameClock::*_mark)();
    };
    // Distinct types, so the world keeps one of each.
    struct EnterPhysicsMarker : Marker {
        using Marker::Marker;
    };
    struct LeavePhysicsMarker : Marker {
        using Marker::Marker;
    };
    struct EnterRenderMarker : Marker {
        using Marker::Marker;
    };
    struct LeaveRenderMarker : Marker {
        using Marker::Marker;
    };

    Clock::time_point _mark;
    Clock::duration _outside{}, _physics{}, _render{};
};

}  // namespace BenchSupport
