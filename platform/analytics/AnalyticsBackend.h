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

class AnalyticsQueue;

class Analytics {
public:
    // nullptr goes back to the default queue in the current data directory.
    static void SetBackend(std::shared_ptr<AnalyticsBackend> backend);
    static AnalyticsBackend& Backend();
    // The queue in the current data directory, which the uploader drains (opened if need be).
    static std::shared_ptr<AnalyticsQueue> DefaultQueue();
    // Closes the default queue (calls still waiting on a busy file are written first); the next
    // call opens it again. The app calls it at exit, before the process ends.
    static void CloseDefaultQueue();
};

}  // namespace Platform
