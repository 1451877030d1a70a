#pragma once
// The tutorial level's two lessons, one at each of the first two marks on the track: hold to
// stretch, then release to punch. Releasing too early freezes the game and shows the hold
// prompt again. After the second lesson the finger input stays off until the finish.
#include <cstdint>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Object.h"
#include "platform/core/Ref.h"
#include "platform/core/Routine.h"
#include "platform/spline/SplinePositioner.h"

namespace Platform {
class Canvas;
}  // namespace Platform

namespace Punchrun {

enum class tutorialState : int32_t { Active = 0, Passive = 1 };

class TutorialManager : public Platform::Component {
public:
    static inline Platform::Ref<TutorialManager> Instance;

    std::vector<Platform::Ref<Platform::SplinePositioner>> enemy;
    Platform::Ref<Platform::Canvas> tutorialCanvas;

private:
    Platform::Ref<Platform::Object> hand;
    Platform::Ref<Platform::Object> circle;
    Platform::Ref<Platform::Object> panel;
    Platform::Ref<Platform::Object> releasePanel;

public:
    int32_t count = 0;
    tutorialState tutState = tutorialState::Active;

    void Created() override;
    void FirstFrame() override;
    void FrameStep() override;

    template <class V>
    void Reflect(V& v) {
        v("enemy", enemy);
        v("tutorialCanvas", tutorialCanvas);
        v("hand", hand);
        v("circle", circle);
        v("panel", panel);
        v("releasePanel", releasePanel);
    }

    // Tests and tools reach the prompt objects through these; the lessons own them.
    Platform::Object* Hand() const { return hand.TryGet(); }
    Platform::Object* Circle() const { return circle.TryGet(); }
    Platform::Object* Panel() const { return panel.TryGet(); }
    Platform::Object* ReleasePanel() const { return releasePanel.TryGet(); }

private:
    Platform::Routine HoldToStertch();
    Platform::Routine ReleaseToPunch();
    Platform::Routine TutorialClick();
    void ShowHoldPrompt(bool show);
};

}  // namespace Punchrun
