// The desktop build's name for itself in analytics events (the browser's is in
// AnalyticsHostWeb.cpp).
#include "platform/analytics/AnalyticsIdentity.h"

namespace Platform {

const char* AnalyticsHostPlatform() {
    return "linux";
}

}  // namespace Platform
