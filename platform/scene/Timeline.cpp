/*
 * Plays a list of timed calls by sorting indices into it when play starts and moving a cursor
 * through them as frame time adds up; the authored list itself keeps its order.
 */
#include "platform/scene/Timeline.h"

#include <algorithm>
#include <numeric>

#include "platform/scene/ComponentRegistry.h"

namespace Platform {

void Timeline::Play() {
    _order.resize(entries.size());
    std::iota(_order.begin(), _order.end(), size_t{0});
    std::stable_sort(_order.begin(), _order.end(),
                     [this](size_t a, size_t b) { return entries[a].time < entries[b].time; });
    _elapsed = 0.0;
    _next = 0;
    _playing = true;
}

void Timeline::Stop() {
    _playing = false;
}

void Timeline::FirstFrame() {
    if (playOnStart && !_playing) Play();
}

void Timeline::FrameStep() {
    if (!_playing) return;
    _elapsed += unscaledTime ? Time().unscaledDeltaTime : Time().deltaTime;
    // An operation may stop or restart this timeline; look at the state again after each call.
    while (_playing && _next < _order.size() && entries[_order[_next]].time <= _elapsed) {
        // The cursor moves on before the call, so a Play() made inside it can reset the cursor to
        // 0 without that being overwritten.
        const TimelineEntry& entry = entries[_order[_next++]];
        entry.call.Invoke();
    }
}

void RegisterSceneComponents() {
    ComponentRegistry::Register<Timeline>("Timeline");
}

}  // namespace Platform
