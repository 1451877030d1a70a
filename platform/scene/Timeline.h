#pragma once
// A timeline: calls bound operations of scene components at authored times, counted from the
// moment it starts playing (its first frame when playOnStart is set).
//
//     { "type": "Timeline", "fields": { "entries": [
//         { "time": 0.5, "call": { "target": "#splash/SplashTimeline", "method": "LoadLevel" } },
//         { "time": 2.0, "call": { "target": "#splash/SplashTimeline", "method": "ActivateLevel" } } ] } }
//
// Entries fire in order of time (authored order among equal times), each once per play, in the
// FrameStep in which the timeline's clock reaches them; a long frame fires every entry it passed.
#include <vector>

#include "platform/core/BoundMethod.h"
#include "platform/core/Component.h"

namespace Platform {

struct TimelineEntry {
    float time = 0.0f;  // seconds after the start
    MethodBinding call;
    template <class V>
    void Reflect(V& v) {
        v("time", time);
        v("call", call);
    }
};

class Timeline : public Component {
public:
    std::vector<TimelineEntry> entries;
    bool playOnStart = true;
    bool unscaledTime = false;  // real time goes on while the game is paused

    template <class V>
    void Reflect(V& v) {
        v("entries", entries);
        v("playOnStart", playOnStart);
        v("unscaledTime", unscaledTime);
    }

    void Play();
    void Stop();
    bool IsPlaying() const { return _playing; }
    double Elapsed() const { return _elapsed; }

    void FirstFrame() override;
    void FrameStep() override;
    std::string TypeName() const override { return "Timeline"; }

private:
    bool _playing = false;
    double _elapsed = 0.0;
    std::vector<size_t> _order;  // entries by time
    size_t _next = 0;
};

// Registers the component types of this module (Timeline) with the ComponentRegistry.
void RegisterSceneComponents();

}  // namespace Platform
