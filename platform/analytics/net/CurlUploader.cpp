#include "platform/analytics/net/CurlUploader.h"

#include <curl/curl.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <mutex>

#include "platform/analytics/net/Gzip.h"

namespace Platform {
namespace {

constexpr std::size_t kMaxResponseBody = 64 * 1024;

void GlobalInit() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

struct Exchange {
    std::string body;
    std::optional<double> retryAfter;
};

size_t OnBody(char* data, size_t size, size_t count, void* user) {
    auto& x = *static_cast<Exchange*>(user);
    const size_t n = size * count;
    if (x.body.size() < kMaxResponseBody) x.body.append(data, std::min(n, kMaxResponseBody - x.body.size()));
    return n;
}

// "Retry-After: 120" or "Retry-After: Fri, 31 Dec 2026 23:59:59 GMT".
size_t OnHeader(char* data, size_t size, size_t count, void* user) {
    auto& x = *static_cast<Exchange*>(user);
    const size_t n = size * count;
    std::string line(data, n);
    static const std::string name = "retry-after:";
    if (line.size() > name.size()) {
        std::string head = line.substr(0, name.size());
        for (char& c : head) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (head == name) {
            std::string value = line.substr(name.size());
            while (!value.empty() && (value.back() == '\r' || value.back() == '\n' || value.back() == ' '))
                value.pop_back();
            while (!value.empty() && value.front() == ' ') value.erase(0, 1);
            char* end = nullptr;
            const double seconds = std::strtod(value.c_str(), &end);
            if (!value.empty() && end && *end == '\0' && seconds >= 0) {
                x.retryAfter = seconds;
            } else if (const time_t when = curl_getdate(value.c_str(), nullptr); when != -1) {
                x.retryAfter = std::max(0.0, std::difftime(when, std::time(nullptr)));
            }
        }
    }
    return n;
}

}  // namespace

struct CurlUploader::Impl {
    CURL* easy = nullptr;
    CURLM* multi = nullptr;
    curl_slist* headers = nullptr;
    std::atomic<bool> cancelled{false};
};

CurlUploader::CurlUploader() : _impl(std::make_unique<Impl>()) {
    GlobalInit();
    _impl->easy = curl_easy_init();
    _impl->multi = curl_multi_init();
    _impl->headers = curl_slist_append(nullptr, "Content-Type: application/x-ndjson");
    _impl->headers = curl_slist_append(_impl->headers, "Content-Encoding: gzip");
    _impl->headers = curl_slist_append(_impl->headers, "Expect:");
}

CurlUploader::~CurlUploader() {
    curl_slist_free_all(_impl->headers);
    if (_impl->easy) curl_easy_cleanup(_impl->easy);
    if (_impl->multi) curl_multi_cleanup(_impl->multi);
}

void CurlUploader::Cancel() {
    _impl->cancelled = true;
    if (_impl->multi) curl_multi_wakeup(_impl->multi);
}

UploadResponse CurlUploader::Post(const std::string& url, const std::string& body, double timeoutSeconds) {
    UploadResponse r;
    Impl& s = *_impl;
    if (!s.easy || !s.multi) {
        r.error = "libcurl could not be set up";
        return r;
    }
    if (s.cancelled) {
        r.error = "cancelled";
        r.cancelled = true;
        return r;
    }
    std::string gz;
    if (!GzipCompress(body, gz, r.error)) return r;

    Exchange x;
    CURL* e = s.easy;
    curl_easy_reset(e);
    curl_easy_setopt(e, CURLOPT_URL, url.c_str());
    curl_easy_setopt(e, CURLOPT_PROXY, "");  // exactly the URL given, whatever the environment says
    curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(e, CURLOPT_POST, 1L);
    curl_easy_setopt(e, CURLOPT_POSTFIELDS, gz.data());
    curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(gz.size()));
    curl_easy_setopt(e, CURLOPT_HTTPHEADER, s.headers);
    curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, OnBody);
    curl_easy_setopt(e, CURLOPT_WRITEDATA, &x);
    curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, OnHeader);
    curl_easy_setopt(e, CURLOPT_HEADERDATA, &x);
    const long timeoutMs = std::max(1L, static_cast<long>(timeoutSeconds * 1000.0));
    curl_easy_setopt(e, CURLOPT_TIMEOUT_MS, timeoutMs);
    curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, timeoutMs);

    curl_multi_add_handle(s.multi, e);
    int running = 1;
    CURLcode result = CURLE_OK;
    bool finished = false;
    while (!finished) {
        if (curl_multi_perform(s.multi, &running) != CURLM_OK) {
            result = CURLE_FAILED_INIT;
            break;
        }
        int left = 0;
        while (CURLMsg* m = curl_multi_info_read(s.multi, &left))
            if (m->msg == CURLMSG_DONE) {
                result = m->data.result;
                finished = true;
            }
        if (finished) break;
        if (s.cancelled) {
            result = CURLE_ABORTED_BY_CALLBACK;
            break;
        }
        curl_multi_poll(s.multi, nullptr, 0, 100, nullptr);
    }
    curl_multi_remove_handle(s.multi, e);

    if (result != CURLE_OK) {
        r.cancelled = result == CURLE_ABORTED_BY_CALLBACK;
        r.error = r.cancelled ? "cancelled" : curl_easy_strerror(result);
        return r;
    }
    long status = 0;
    curl_easy_getinfo(e, CURLINFO_RESPONSE_CODE, &status);
    r.status = static_cast<int>(status);
    r.body = std::move(x.body);
    r.retryAfterSeconds = x.retryAfter;
    return r;
}

}  // namespace Platform
