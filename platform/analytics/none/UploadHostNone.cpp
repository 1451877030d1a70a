// A build without an uploader keeps its events queued and says once that it sends none.
#include "platform/analytics/AnalyticsSettings.h"
#include "platform/analytics/AnalyticsUpload.h"
#include "platform/core/Log.h"

namespace Platform {

bool AnalyticsUpload::Start(const std::string& endpointOverride) {
    const std::string endpoint = endpointOverride.empty() ? AnalyticsSettings::Load().endpoint : endpointOverride;
    if (!endpoint.empty())
        Log::Warning("Analytics: this build has no uploader; events stay queued instead of going to " + endpoint);
    return false;
}

void AnalyticsUpload::Stop() {}

bool AnalyticsUpload::Available() {
    return false;
}

}  // namespace Platform
