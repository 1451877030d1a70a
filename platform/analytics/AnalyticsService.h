#pragma once
// The analytics service: named design events with a value.
#include <string>

namespace Platform {

class AnalyticsService {
public:
    static void DesignEvent(std::string name, float value);
};

}  // namespace Platform
