#pragma once
// The desktop transport: libcurl POSTs each batch gzipped ("Content-Encoding: gzip") to exactly
// the URL given, never through a proxy from the environment. One connection is kept and reused
// between batches. Cancel() ends a request under way within a few milliseconds.
#include <atomic>
#include <memory>

#include "platform/analytics/AnalyticsUploader.h"

namespace Platform {

class CurlUploader final : public AnalyticsUploader {
public:
    CurlUploader();
    ~CurlUploader() override;
    CurlUploader(const CurlUploader&) = delete;
    CurlUploader& operator=(const CurlUploader&) = delete;

    UploadResponse Post(const std::string& url, const std::string& body, double timeoutSeconds) override;
    void Cancel() override;

private:
    struct Impl;
    std::unique_ptr<Impl> _impl;
};

}  // namespace Platform
