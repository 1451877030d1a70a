#pragma once
// Reports the start and the end of every level to the publisher's SDK, and with every end the
// number of this attempt at the level as a design event. One handler serves the whole run: its
// object survives scene loads.
#include "platform/core/Component.h"
#include "template/LevelData.h"
#include "template/LevelState.h"

namespace Tarnwell::Template::SDKHandler {

class CorvidSDKHandler : public Platform::Component {
public:
    // The persistent attempt counter, one for the whole game; absent counts as 1.
    static constexpr const char* AttemptCountKey = "AttemptCount";

    CorvidSDKHandler() = default;
    // A world torn down as a whole destroys its components without Disabled; the record must not
    // keep calling a handler that is gone.
    ~CorvidSDKHandler() override;

    void Created() override;
    void Enabled() override;
    void Disabled() override;

    void OnStateChanged(LevelState state, LevelData& data);
    static void OnGameStart(const LevelData& data);
    static void OnGameEnd(const LevelData& data);

private:
    bool _subscribed = false;
};

}  // namespace Tarnwell::Template::SDKHandler
