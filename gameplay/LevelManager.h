#pragma once
// The level's flow from the start tap to the next level: the gameplay phase and the input switch
// every other gameplay component reads, the level label, score counter and progress bar, the coin
// flights into the counter, the end-of-level multiplier bonus and the win screen.
#include <cstdint>
#include <glm/vec3.hpp>
#include <memory>

#include "platform/core/Component.h"
#include "platform/core/Object.h"
#include "platform/core/Ref.h"
#include "platform/spline/SplinePath.h"
#include "platform/spline/SplinePositioner.h"

namespace Platform {
class Image;
class Text;
class Material;
}  // namespace Platform

namespace Punchrun {

class LevelManager : public Platform::Component {
public:
    enum class LevelState : int32_t { TaptoStart = 0, Playing = 1, Hitting = 2, Finished = 3, Empty = 4 };
    enum class InputState : int32_t { Active = 0, Passive = 1 };

    // The scene singleton; reads as dead once the level scene is gone.
    static inline Platform::Ref<LevelManager> Instance;

    LevelState levelState = LevelState::TaptoStart;
    InputState inputState = InputState::Active;
    Platform::Ref<Platform::SplinePath> splineWay;
    Platform::Ref<Platform::SplinePositioner> finishLine;
    Platform::Ref<Platform::SplinePositioner> lastStretch;
    Platform::Ref<Platform::Object> scoreCanvas;
    Platform::Ref<Platform::Object> holdCanvas;
    Platform::Ref<Platform::Object> winCanvas;
    Platform::Ref<Platform::Object> progressCanvas;
    Platform::Ref<Platform::Image> levelProgress;
    Platform::Ref<Platform::Text> levelText;
    Platform::Ref<Platform::Object> coinIMG;
    Platform::Ref<Platform::Object> xObject;
    Platform::Ref<Platform::Object> coin;
    int32_t score = 0;
    int32_t multiply = 0;
    int32_t count = 0;
    float speed = 1.0f;
    float wayLength = 0.0f;
    bool once1 = true;
    bool instantiate = true;
    bool coinTOUI = false;
    std::shared_ptr<Platform::Material> deathMat;
    glm::vec3 position{0.0f};
    float progressValue = 0.0f;
    Platform::Ref<Platform::Object> go;

    void Created() override;
    void FirstFrame() override;
    void FrameStep() override;

    // Bound to the tap-to-start control.
    void StartTheGame();
    // Bound to the win screen's control: ends the won level and loads the next one.
    void NextLevel();

    // Adds n coins to the flight into the counter, the next one starting at a screen point.
    // A pickup while coins are still in the air adds to them, so every collected coin counts.
    void AddCoinFlight(int32_t n, const glm::vec3& screenPoint);

    float PercentToWayLength(float per) const;
    float WayLengthToPercent(float way) const;

    template <class V>
    void Reflect(V& v) {
        v("splineWay", splineWay);
        v("finishLine", finishLine);
        v("lastStretch", lastStretch);
        v("scoreCanvas", scoreCanvas);
        v("holdCanvas", holdCanvas);
        v("winCanvas", winCanvas);
        v("progressCanvas", progressCanvas);
        v("levelProgress", levelProgress);
        v("levelText", levelText);
        v("xObject", xObject);
        v("coin", coin);
        v("score", score);
        v("multiply", multiply);
        v("deathMat", deathMat);
        v("position", position);
    }

private:
    void Multiply();
    void CoinToUI();
};

}  // namespace Punchrun
