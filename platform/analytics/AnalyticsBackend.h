#pragma once
// Where the analytics services send their calls. The game's default is the durable queue in
// "analytics.db"; tests install a RecordingAnalytics.
#include <memory>

#include "platform/analytics/AnalyticsCall.h"

namespace Platform {

class AnalyticsBackend {
public:
    virtual ~AnalyticsBackend() = default;
    virtual void Submit(const AnalyticsCall& call) = 0;
};

class Analytics {
public:
    // nullptr goes back to the default queue in the current data directory.
    static void SetBackend(std::shared_ptr<AnalyticsBackend> backend);
    static AnalyticsBackend& Backend();
};

}  // namespace Platform
