// The browser build's name for itself in analytics events.
#include "platform/analytics/AnalyticsIdentity.h"

namespace Platform {

const char* AnalyticsHostPlatform() {
    return "web";
}

}  // namespace Platform
