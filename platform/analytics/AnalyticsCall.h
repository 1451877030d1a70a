#pragma once
// One call to an analytics service, as queued and exported.
#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace Platform {

// Extra event properties of a publisher call.
using EventProperties = std::map<std::string, std::string>;

struct AnalyticsCall {
    std::string service;  // "publisher" or "analytics"
    std::string call;     // "GameStarted", "GameFinished" or "DesignEvent"
    // Arguments; only those of the call are set.
    std::optional<std::string> level;
    std::optional<bool> completed;
    std::optional<float> score;
    std::optional<EventProperties> properties;  // GameFinished only; absent means "none"
    std::optional<std::string> name;
    std::optional<float> value;

    static AnalyticsCall GameStarted(std::string level);
    static AnalyticsCall GameFinished(bool completed, float score, std::string level,
                                      std::optional<EventProperties> properties);
    static AnalyticsCall DesignEvent(std::string name, float value);

    // {"service", "call", then the call's arguments}; "properties" is null when there are none.
    nlohmann::ordered_json ToJson() const;
    // The call back from the keys ToJson wrote (other keys are ignored); nullopt when "service"
    // or "call" is missing or an argument has the wrong type.
    static std::optional<AnalyticsCall> FromJson(const nlohmann::json& json);
    friend bool operator==(const AnalyticsCall&, const AnalyticsCall&) = default;
};

}  // namespace Platform
