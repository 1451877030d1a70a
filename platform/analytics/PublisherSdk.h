#pragma once
// The publisher's analytics SDK: the start and the end of every level.
#include <optional>
#include <string>

#include "platform/analytics/AnalyticsCall.h"

namespace Platform {

class PublisherSdk {
public:
    static void GameStarted(std::string levelText);
    static void GameFinished(bool levelCompleted, float score, std::string levelText,
                             std::optional<EventProperties> properties = std::nullopt);
};

}  // namespace Platform
