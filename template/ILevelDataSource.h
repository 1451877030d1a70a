#pragma once
// What the level record listens to. Game owns the one source; the record only subscribes.
#include <memory>
#include <optional>

#include "platform/core/Event.h"
#include "template/GameResult.h"
#include "template/scenes/SceneData.h"

namespace Tarnwell::Template {

class ILevelDataSource {
public:
    using LoadedEvent = Platform::Event<void(std::shared_ptr<SceneData>)>;
    using StartedEvent = Platform::Event<void()>;
    using ProgressEvent = Platform::Event<void(int32_t)>;
    using EndedEvent = Platform::Event<void(GameResult, std::optional<float>)>;

    virtual ~ILevelDataSource() = default;

    virtual LoadedEvent& Loaded() = 0;
    virtual StartedEvent& Started() = 0;
    virtual ProgressEvent& Progress() = 0;
    virtual EndedEvent& Ended() = 0;
};

}  // namespace Tarnwell::Template
