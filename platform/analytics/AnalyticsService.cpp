/*
 * Wraps a design event's name and value in an AnalyticsCall and submits it to the current backend.
 */
#include "platform/analytics/AnalyticsService.h"

#include "platform/analytics/AnalyticsBackend.h"

namespace Platform {

void AnalyticsService::DesignEvent(std::string name, float value) {
    Analytics::Backend().Submit(AnalyticsCall::DesignEvent(std::move(name), value));
}

}  // namespace Platform
