#pragma once
// An in-memory backend that keeps every call in order (tests).
#include <vector>

#include "platform/analytics/AnalyticsBackend.h"

namespace Platform {

class RecordingAnalytics final : public AnalyticsBackend {
public:
    void Submit(const AnalyticsCall& call) override { Calls.push_back(call); }
    std::vector<AnalyticsCall> Calls;
};

}  // namespace Platform
