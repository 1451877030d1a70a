#pragma once
// The transport seam of analytics delivery: POSTs one batch of JSON lines to a URL and says what
// came back. The desktop build's is CurlUploader (libcurl, gzipped bodies); a host without one
// simply starts no delivery.
#include <optional>
#include <string>

namespace Platform {

struct UploadResponse {
    int status = 0;             // the HTTP status; 0 when no response arrived
    std::string error;          // why no response arrived (status 0)
    std::string body;           // the response body, for the server's own error code and text
    std::optional<double> retryAfterSeconds;  // a Retry-After header, in seconds
    bool cancelled = false;  // Cancel() ended it: the program is stopping, not the network failing
};

class AnalyticsUploader {
public:
    virtual ~AnalyticsUploader() = default;
    // Sends `body` (JSON lines, each ending in '\n') and waits for the answer at most
    // `timeoutSeconds`.
    virtual UploadResponse Post(const std::string& url, const std::string& body, double timeoutSeconds) = 0;
    // From any thread: makes a Post under way (and every later one) give up at once.
    virtual void Cancel() {}
};

}  // namespace Platform
