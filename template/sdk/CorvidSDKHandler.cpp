/*
 * Turns level state changes into SDK and analytics calls, and keeps the attempt count in the
 * preferences. While enabled, the handler is subscribed to the level record, whose changes arrive
 * in OnStateChanged and go on to OnGameStart or OnGameEnd. The count is read before an end is
 * reported and rewritten afterwards, so the report carries the attempt just finished.
 */
#include "template/sdk/CorvidSDKHandler.h"

#include <limits>
#include <string>

#include "platform/analytics/AnalyticsService.h"
#include "platform/analytics/PublisherSdk.h"
#include "platform/core/World.h"
#include "platform/io/KeyValueStore.h"
#include "template/Game.h"

namespace Tarnwell::Template::SDKHandler {

namespace {
// Used for subscribing and unsubscribing alike, so both name the same method and object.
auto Handler(CorvidSDKHandler& handler) {
    return LevelData::StateChangedEvent::Handler::Bind<&CorvidSDKHandler::OnStateChanged>(handler);
}
}  // namespace

void CorvidSDKHandler::Created() {
    GetWorld().MarkSurvive(GetObject());
}

CorvidSDKHandler::~CorvidSDKHandler() {
    // The flag skips this when Disabled has already run.
    if (_subscribed) Disabled();
}

void CorvidSDKHandler::Enabled() {
    Game::LevelData().StateChanged.Subscribe(Handler(*this));
    _subscribed = true;
}

void CorvidSDKHandler::Disabled() {
    Game::LevelData().StateChanged.Unsubscribe(Handler(*this));
    _subscribed = false;
}

void CorvidSDKHandler::OnStateChanged(LevelState state, LevelData& data) {
    switch (state) {
        case LevelState::Ended:
            OnGameEnd(data);
            break;
        case LevelState::Started:
            OnGameStart(data);
            break;
        case LevelState::None:
        case LevelState::Loaded:
            break;
    }
}

void CorvidSDKHandler::OnGameStart(const LevelData& data) {
    Platform::PublisherSdk::GameStarted(std::to_string(data.LevelNo()));
}

void CorvidSDKHandler::OnGameEnd(const LevelData& data) {
    const GameResult result = data.Result();
    // Without a score of its own, a won level reports 100 and any other result 0.
    const float score = data.Score() ? *data.Score() : (result == GameResult::Win ? 100.0f : 0.0f);
    const std::string eventName = "Level" + std::to_string(data.LevelNo()) + ":Attempts";
    const int32_t attempts = Platform::Prefs::GetInt(AttemptCountKey, 1);
    Platform::AnalyticsService::DesignEvent(eventName, static_cast<float>(attempts));
    Platform::PublisherSdk::GameFinished(result == GameResult::Win, score, std::to_string(data.LevelNo()));
    // Saturates: a stored count at the integer's limit must not wrap to a negative attempt.
    const int32_t next = attempts < std::numeric_limits<int32_t>::max() ? attempts + 1 : attempts;
    // A loss at count 1 stores 2, the next end reports 2, and a win then puts it back to 1.
    Platform::Prefs::SetInt(AttemptCountKey, result == GameResult::Lose ? next : 1);
}

}  // namespace Tarnwell::Template::SDKHandler
