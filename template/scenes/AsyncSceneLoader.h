#pragma once
// The level load sequencer, on the surviving "Scene Loader" object: optionally shows the
// loading scene, maps the level number to a scene, loads it in the background reporting whole
// percentages once per frame, waits for the caller's permission, requests the activation and
// raises LevelLoadedAndActivated at once (before the new scene's components come alive).
//
// One load at a time: a request while one runs is dropped without a message. A load that fails
// at any step ends with one error line naming the level, the scene and the cause, requests no
// activation, raises nothing, and leaves the loader free for the next request.
#include <cstdint>
#include <memory>

#include "platform/core/Component.h"
#include "platform/core/Event.h"
#include "platform/core/Progress.h"
#include "template/scenes/SceneActivator.h"
#include "template/scenes/SceneData.h"

namespace Tarnwell::Template {

class AsyncSceneLoader : public Platform::Component {
public:
    using LevelLoadedEvent = Platform::Event<void(std::shared_ptr<SceneData>)>;
    LevelLoadedEvent LevelLoadedAndActivated;

    // Marks its object to survive scene loads.
    void Created() override;

    void LoadLevel(int32_t level, std::shared_ptr<SceneActivator> activator, bool withLoadingScreen,
                   Platform::Progress<int32_t>& progress);
    // A load is running.
    bool Busy() const { return _levelLoadRoutine; }

    std::string TypeName() const override { return "AsyncSceneLoader"; }

private:
    Platform::Routine LevelLoad(int32_t level, std::shared_ptr<SceneActivator> activator,
                                bool withLoadingScreen, Platform::Progress<int32_t>* progress);

    bool _levelLoadRoutine = false;  // the busy mark
};

}  // namespace Tarnwell::Template
