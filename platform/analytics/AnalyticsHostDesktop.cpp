// The desktop build's name for itself in analytics events (a browser build adds
// AnalyticsHostWeb.cpp, which says "web").
#include "platform/analytics/AnalyticsIdentity.h"

namespace Platform {

const char* AnalyticsHostPlatform() {
    return "linux";
}

}  // namespace Platform
