#pragma once
// A mark on the track where the punch would land if the finger were lifted now. While the player
// holds a stretch, it stands on the arm paths at the reach the release would set (the release's
// own numbers, PlayerManager::PlayingPunch or FinalPunch), so the player sees the reach grow as
// the arms stretch, and dip where the rules make a long stretch reach less. It hides when no
// stretch is held, and in the tutorial, whose lessons set the punch themselves. It changes
// nothing of the punch.
//
// Its late step must come after the player's in the scene, so it shows this frame's stretch:
// the lift in the next frame reads exactly what it shows.
#include <memory>
#include <glm/vec3.hpp>

#include "platform/core/Component.h"
#include "platform/core/Object.h"
#include "platform/core/Ref.h"

namespace Punchrun {

class ReachMarker : public Platform::Component {
public:
    Platform::Ref<Platform::Object> mark;  // scene: what is shown at the landing point
    float lift = 0.05f;                    // scene: world units above the arm paths
    float pulse = 0.1f;                    // scene: share of its size the mark breathes by
    float pulseRate = 3.0f;                // scene: breaths per second

    void FirstFrame() override;
    void LateFrameStep() override;

    // The arm percent the punch would reach if thrown now, when a stretch is held; else negative.
    double LandingPercent() const { return _landing; }

    std::unique_ptr<Platform::Component> Clone() const override { return std::make_unique<ReachMarker>(*this); }

    template <class V>
    void Reflect(V& v) {
        v("mark", mark);
        v("lift", lift);
        v("pulse", pulse);
        v("pulseRate", pulseRate);
    }

private:
    double _landing = -1.0;
    glm::vec3 _baseScale{1.0f};
    float _clock = 0.0f;
};

}  // namespace Punchrun
