/*
 * Turns the start and the end of a level into AnalyticsCall records and submits them to the
 * current backend, moving the text and the optional properties along instead of copying them.
 */
#include "platform/analytics/PublisherSdk.h"

#include "platform/analytics/AnalyticsBackend.h"

namespace Platform {

void PublisherSdk::GameStarted(std::string levelText) {
    Analytics::Backend().Submit(AnalyticsCall::GameStarted(std::move(levelText)));
}

void PublisherSdk::GameFinished(bool levelCompleted, float score, std::string levelText,
                                std::optional<EventProperties> properties) {
    Analytics::Backend().Submit(
        AnalyticsCall::GameFinished(levelCompleted, score, std::move(levelText), std::move(properties)));
}

}  // namespace Platform
