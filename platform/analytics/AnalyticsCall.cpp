#include "platform/analytics/AnalyticsCall.h"

#include "platform/io/Json.h"

namespace Platform {

AnalyticsCall AnalyticsCall::GameStarted(std::string level) {
    AnalyticsCall c;
    c.service = "publisher";
    c.call = "GameStarted";
    c.level = std::move(level);
    return c;
}

AnalyticsCall AnalyticsCall::GameFinished(bool completed, float score, std::string level,
                                          std::optional<EventProperties> properties) {
    AnalyticsCall c;
    c.service = "publisher";
    c.call = "GameFinished";
    c.completed = completed;
    c.score = score;
    c.level = std::move(level);
    c.properties = std::move(properties);
    return c;
}

AnalyticsCall AnalyticsCall::DesignEvent(std::string name, float value) {
    AnalyticsCall c;
    c.service = "analytics";
    c.call = "DesignEvent";
    c.name = std::move(name);
    c.value = value;
    return c;
}

nlohmann::ordered_json AnalyticsCall::ToJson() const {
    nlohmann::ordered_json out = nlohmann::ordered_json::object();
    out["service"] = service;
    out["call"] = call;
    if (call == "GameFinished") {
        out["completed"] = completed.value_or(false);
        out["score"] = Json::Detail::FloatForJson(score.value_or(0.0f));
        out["level"] = level.value_or("");
        if (properties) {
            out["properties"] = nlohmann::ordered_json::object();
            for (const auto& [key, text] : *properties) out["properties"][key] = text;
        } else {
            out["properties"] = nullptr;
        }
    } else {
        if (level) out["level"] = *level;
        if (completed) out["completed"] = *completed;
        if (score) out["score"] = Json::Detail::FloatForJson(*score);
        if (name) out["name"] = *name;
        if (value) out["value"] = Json::Detail::FloatForJson(*value);
    }
    return out;
}

}  // namespace Platform
