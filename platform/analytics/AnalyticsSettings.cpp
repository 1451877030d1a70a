/*
 * Turns the settings resource into values the queue and the sender can use. Load reads the record
 * and passes it through Checked, which works on a copy, pulls each number into its range and
 * empties an endpoint that IsUploadEndpoint refuses. Bounds then derives the queue's limits from
 * the result.
 */
#include "platform/analytics/AnalyticsSettings.h"

#include <cmath>
#include <sstream>

#include "platform/core/Log.h"
#include "platform/io/Resources.h"

namespace Platform {
namespace {

template <class T>
void Clamp(T& value, T low, T high, const std::string& where, const char* key) {
    const bool bad = !(value >= low && value <= high);  // NaN is out of range too
    if (!bad) return;
    // NaN compares false with high, so it becomes low.
    const T used = value > high ? high : low;
    std::ostringstream text;
    text << where << ": " << key << ": " << value << " is outside " << low << " to " << high << "; " << used
         << " is used";
    Log::Error(text.str());
    value = used;
}

}  // namespace

AnalyticsSettings AnalyticsSettings::Checked(const std::string& where) const {
    AnalyticsSettings s = *this;
    // The type is spelled out because the int literals would otherwise conflict with the
    // std::int64_t field in template deduction.
    Clamp<std::int64_t>(s.maxEvents, 1, 10'000'000, where, "maxEvents");
    Clamp(s.maxMegabytes, 0.01, 4096.0, where, "maxMegabytes");
    Clamp(s.batchKilobytes, 1, kMaxBatchKilobytes, where, "batchKilobytes");
    Clamp(s.batchEvents, 1, 100'000, where, "batchEvents");
    Clamp(s.firstRetrySeconds, 0.01, 3600.0, where, "firstRetrySeconds");
    // The lower limit is the first retry as just corrected, so this must follow that line: a first
    // retry of 10 with a maximum of 5 gives a maximum of 10.
    Clamp(s.maxRetrySeconds, s.firstRetrySeconds, 86400.0, where, "maxRetrySeconds");
    Clamp(s.requestTimeoutSeconds, 0.1, 600.0, where, "requestTimeoutSeconds");
    Clamp(s.exitFlushSeconds, 0.0, 60.0, where, "exitFlushSeconds");
    std::string why;
    if (!s.endpoint.empty() && !IsUploadEndpoint(s.endpoint, why)) {
        Log::Error(where + ": endpoint: " + why + "; nothing is sent");
        s.endpoint.clear();
    }
    return s;
}

AnalyticsSettings AnalyticsSettings::Load() {
    auto loaded = Resources::Load<AnalyticsSettings>("AnalyticsSettings");
    if (!loaded) return AnalyticsSettings{};
    return loaded->Checked(Resources::PathOf("AnalyticsSettings"));
}

AnalyticsBounds AnalyticsSettings::Bounds() const {
    // Megabytes are of 1024 * 1024 bytes: the default 8.0 gives 8388608.
    return {maxEvents, static_cast<std::int64_t>(std::llround(maxMegabytes * 1024.0 * 1024.0))};
}

// The scheme must be in lower case. why is written only when the answer is false.
bool IsUploadEndpoint(const std::string& url, std::string& why) {
    std::string rest;
    if (url.rfind("http://", 0) == 0)
        rest = url.substr(7);
    else if (url.rfind("https://", 0) == 0)
        rest = url.substr(8);
    else {
        why = "'" + url + "' is not an http:// or https:// URL";
        return false;
    }
    for (const char c : url)
        if (static_cast<unsigned char>(c) <= ' ' || c == 0x7f) {
            why = "'" + url + "' has a space or control character (URL-encode the query, e.g. %20)";
            return false;
        }
    if (rest.empty() || rest[0] == '/' || rest[0] == '?' || rest[0] == ':') {
        why = "'" + url + "' names no host";
        return false;
    }
    return true;
}

}  // namespace Platform
