/*
 * Builds analytics calls, turns them into JSON and back, and writes the full event line. The
 * factories fill only the fields their call uses and leave the other optionals unset. ToJson and
 * FromJson share the same keys, so a stored call can be rebuilt from its line; the identity keys
 * around it are ignored on reading.
 */
#include "platform/analytics/AnalyticsCall.h"

#include <nlohmann/json.hpp>

#include "platform/analytics/AnalyticsQueue.h"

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
        // This call has a fixed shape: an unset field is written as a default, so an unset level
        // reads back as an empty string, not as unset.
        out["completed"] = completed.value_or(false);
        out["score"] = Json::Detail::FloatForJson(score.value_or(0.0f));
        out["level"] = level.value_or("");
        if (properties) {
            // An empty property map is written as {} and a missing one as null, so FromJson can
            // tell them apart.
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

std::optional<AnalyticsCall> AnalyticsCall::FromJson(const nlohmann::json& j) {
    if (!j.is_object()) return std::nullopt;
    // Returns false only for a value of the wrong type. An absent or null key passes and leaves
    // the target unset, so callers must check required fields themselves.
    auto text = [&](const char* key, std::optional<std::string>& into) {
        auto it = j.find(key);
        if (it == j.end() || it->is_null()) return true;
        if (!it->is_string()) return false;
        into = it->get<std::string>();
        return true;
    };
    auto number = [&](const char* key, std::optional<float>& into) {
        auto it = j.find(key);
        if (it == j.end() || it->is_null()) return true;
        if (!it->is_number()) return false;
        into = it->get<float>();
        return true;
    };
    std::optional<std::string> service, call;
    AnalyticsCall c;
    // Only service and call are required.
    if (!text("service", service) || !text("call", call) || !service || !call) return std::nullopt;
    c.service = *service;
    c.call = *call;
    if (!text("level", c.level) || !text("name", c.name) || !number("score", c.score) ||
        !number("value", c.value))
        return std::nullopt;
    if (auto it = j.find("completed"); it != j.end() && !it->is_null()) {
        if (!it->is_boolean()) return std::nullopt;
        c.completed = it->get<bool>();
    }
    if (auto it = j.find("properties"); it != j.end() && !it->is_null()) {
        if (!it->is_object()) return std::nullopt;
        EventProperties properties;
        // Property values are kept as text: a string goes in as it is, anything else as its JSON
        // form, so the number 3 becomes "3".
        for (const auto& item : it->items())
            properties[item.key()] = item.value().is_string() ? item.value().get<std::string>() : item.value().dump();
        c.properties = std::move(properties);
    }
    return c;
}

// The one form of an event's line, for the durable queue and the playable's in-memory one.
std::string AnalyticsEventLine(const AnalyticsCall& call, const std::string& id, std::int64_t atMillis,
                               const AnalyticsIdentity& identity) {
    nlohmann::ordered_json out = nlohmann::ordered_json::object();
    out["id"] = id;
    out["at"] = atMillis;
    out["install"] = identity.install;
    out["session"] = identity.session;
    out["version"] = identity.version;
    out["platform"] = identity.platform;
    const nlohmann::ordered_json args = call.ToJson();
    // The call's fields go beside the identity fields, not in a nested object. A new key in ToJson
    // must not reuse a name set above, or it would overwrite that value here.
    for (const auto& [key, value] : args.items()) out[key] = value;
    // Indent -1 keeps the event on one line, since line breaks inside strings are escaped. Invalid
    // UTF-8 is replaced; the default handler would throw.
    return out.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

}  // namespace Platform
