#pragma once
// How analytics events are kept and sent: the settings resource "AnalyticsSettings"
// (content/Resources/AnalyticsSettings.json). Sending is off while the endpoint is empty; the
// command line's --analytics-endpoint overrides it.
#include <cstdint>
#include <string>

#include "platform/analytics/AnalyticsQueue.h"

namespace Platform {

struct AnalyticsSettings {
    // Where batches are POSTed, exactly as given (for ClickHouse the URL carries
    // "?query=INSERT INTO ... FORMAT JSONEachRow", URL-encoded). Empty: nothing is sent.
    std::string endpoint;
    std::int64_t maxEvents = 20000;
    double maxMegabytes = 8.0;
    int batchKilobytes = 500;  // at most 500
    int batchEvents = 2000;
    double firstRetrySeconds = 1.0;
    double maxRetrySeconds = 300.0;
    double requestTimeoutSeconds = 10.0;
    double exitFlushSeconds = 2.0;

    template <class V>
    void Reflect(V& v) {
        v("endpoint", endpoint);
        v("maxEvents", maxEvents);
        v("maxMegabytes", maxMegabytes);
        v("batchKilobytes", batchKilobytes);
        v("batchEvents", batchEvents);
        v("firstRetrySeconds", firstRetrySeconds);
        v("maxRetrySeconds", maxRetrySeconds);
        v("requestTimeoutSeconds", requestTimeoutSeconds);
        v("exitFlushSeconds", exitFlushSeconds);
    }

    static constexpr int kMaxBatchKilobytes = 500;

    // The resource with every value brought inside its range; each value that was out of range
    // gives one error line naming the file, the key and the value used instead. The defaults
    // above when there is no such resource.
    static AnalyticsSettings Load();
    // The same checks on a record at hand; `where` names it in the error lines.
    AnalyticsSettings Checked(const std::string& where) const;
    AnalyticsBounds Bounds() const;
};

// Whether `url` is one the uploader can POST to: "http://" or "https://", a host, and no spaces
// or control characters. Otherwise `why` says what is wrong.
bool IsUploadEndpoint(const std::string& url, std::string& why);

}  // namespace Platform
