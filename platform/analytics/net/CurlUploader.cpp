/*
 * POSTs gzipped batches through a libcurl that is loaded at run time. The first uploader fills a
 * process-wide table of function pointers, and every later call goes through it. Post compresses
 * the body, drives one transfer on the uploader's own handles and collects the answer through the
 * two callbacks. Cancel may come from another thread: it sets a flag that Post checks and wakes
 * its wait. Since the handles are shared between calls, an uploader runs one Post at a time.
 */
#include "platform/analytics/net/CurlUploader.h"

// The functions are called through pointers (below), which the header's type-checking macros
// would get in the way of.
#define CURL_DISABLE_TYPECHECK
#include <curl/curl.h>
#include <dlfcn.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <mutex>
#include <string>

#include "platform/analytics/net/Gzip.h"

namespace Platform {
namespace {

constexpr std::size_t kMaxResponseBody = 64 * 1024;

// libcurl is loaded when the first uploader is made, not with the game: with its TLS, Kerberos
// and LDAP libraries it is some 25 libraries, which took about 10 ms of every start and 5 MB of
// memory, and most runs send nothing (no endpoint configured).
struct CurlApi {
    std::string error;  // empty when every function was found
    decltype(&curl_global_init) global_init = nullptr;
    decltype(&curl_easy_init) easy_init = nullptr;
    decltype(&curl_easy_cleanup) easy_cleanup = nullptr;
    decltype(&curl_easy_reset) easy_reset = nullptr;
    decltype(&curl_easy_setopt) easy_setopt = nullptr;
    decltype(&curl_easy_getinfo) easy_getinfo = nullptr;
    decltype(&curl_easy_strerror) easy_strerror = nullptr;
    decltype(&curl_multi_init) multi_init = nullptr;
    decltype(&curl_multi_cleanup) multi_cleanup = nullptr;
    decltype(&curl_multi_wakeup) multi_wakeup = nullptr;
    decltype(&curl_multi_add_handle) multi_add_handle = nullptr;
    decltype(&curl_multi_remove_handle) multi_remove_handle = nullptr;
    decltype(&curl_multi_perform) multi_perform = nullptr;
    decltype(&curl_multi_info_read) multi_info_read = nullptr;
    decltype(&curl_multi_poll) multi_poll = nullptr;
    decltype(&curl_slist_append) slist_append = nullptr;
    decltype(&curl_slist_free_all) slist_free_all = nullptr;
    decltype(&curl_getdate) getdate = nullptr;
};

// Looks up one function. Only the first missing name is recorded, and any missing one makes the
// whole table unusable, since callers test error before using a pointer.
template <class F>
void Find(void* library, const char* name, F& f, std::string& error) {
    f = reinterpret_cast<F>(dlsym(library, name));
    if (!f && error.empty()) error = std::string("libcurl has no ") + name;
}

CurlApi LoadCurl() {
    CurlApi api;
    // RTLD_NOW makes unresolved symbols fail here and not in the middle of a transfer; RTLD_LOCAL
    // keeps the library's symbols from satisfying lookups elsewhere in the process.
    void* library = dlopen("libcurl.so.4", RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        const char* why = dlerror();
        api.error = std::string("libcurl could not be loaded: ") + (why ? why : "unknown reason");
        return api;
    }
    std::string& e = api.error;
    Find(library, "curl_global_init", api.global_init, e);
    Find(library, "curl_easy_init", api.easy_init, e);
    Find(library, "curl_easy_cleanup", api.easy_cleanup, e);
    Find(library, "curl_easy_reset", api.easy_reset, e);
    Find(library, "curl_easy_setopt", api.easy_setopt, e);
    Find(library, "curl_easy_getinfo", api.easy_getinfo, e);
    Find(library, "curl_easy_strerror", api.easy_strerror, e);
    Find(library, "curl_multi_init", api.multi_init, e);
    Find(library, "curl_multi_cleanup", api.multi_cleanup, e);
    Find(library, "curl_multi_wakeup", api.multi_wakeup, e);
    Find(library, "curl_multi_add_handle", api.multi_add_handle, e);
    Find(library, "curl_multi_remove_handle", api.multi_remove_handle, e);
    Find(library, "curl_multi_perform", api.multi_perform, e);
    Find(library, "curl_multi_info_read", api.multi_info_read, e);
    Find(library, "curl_multi_poll", api.multi_poll, e);
    Find(library, "curl_slist_append", api.slist_append, e);
    Find(library, "curl_slist_free_all", api.slist_free_all, e);
    Find(library, "curl_getdate", api.getdate, e);
    // Has to run before any other libcurl call, and only when the table is complete.
    if (e.empty()) api.global_init(CURL_GLOBAL_DEFAULT);
    // Never closed: the library stays for the rest of the process, as a linked one would.
    return api;
}

// Loaded and set up once, by the first uploader.
const CurlApi& Curl() {
    // Initialisation of a local static is thread-safe and happens once, so a failed load is
    // remembered too and not tried again.
    static const CurlApi api = LoadCurl();
    return api;
}

// What the callbacks gather for one Post. It lives on Post's stack.
struct Exchange {
    std::string body;
    std::optional<double> retryAfter;
};

size_t OnBody(char* data, size_t size, size_t count, void* user) {
    auto& x = *static_cast<Exchange*>(user);
    const size_t n = size * count;
    // What lies past the limit is discarded, yet the full count is returned, because libcurl takes
    // any other number as a write error and aborts. With 60 KiB held and 10 KiB arriving, 4 KiB
    // are kept and 10 KiB reported.
    if (x.body.size() < kMaxResponseBody) x.body.append(data, std::min(n, kMaxResponseBody - x.body.size()));
    return n;
}

// "Retry-After: 120" or "Retry-After: Fri, 31 Dec 2026 23:59:59 GMT".
size_t OnHeader(char* data, size_t size, size_t count, void* user) {
    auto& x = *static_cast<Exchange*>(user);
    const size_t n = size * count;
    // libcurl passes one header line per call without a terminating zero, hence the copy with an
    // explicit length.
    std::string line(data, n);
    static const std::string name = "retry-after:";
    if (line.size() > name.size()) {
        std::string head = line.substr(0, name.size());
        // Header names are case-insensitive.
        for (char& c : head) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (head == name) {
            std::string value = line.substr(name.size());
            // The line ending must go first, or strtod would not reach the end of the string and a
            // plain number would be refused.
            while (!value.empty() && (value.back() == '\r' || value.back() == '\n' || value.back() == ' '))
                value.pop_back();
            while (!value.empty() && value.front() == ' ') value.erase(0, 1);
            char* end = nullptr;
            const double seconds = std::strtod(value.c_str(), &end);
            // "120" is consumed whole and gives 120 seconds. A date stops strtod at its first
            // letter and goes to getdate below.
            if (!value.empty() && end && *end == '\0' && seconds >= 0) {
                x.retryAfter = seconds;
            } else if (const time_t when = Curl().getdate(value.c_str(), nullptr); when != -1) {
                // A date already past becomes 0, not a negative wait. One that cannot be parsed
                // leaves retryAfter empty.
                x.retryAfter = std::max(0.0, std::difftime(when, std::time(nullptr)));
            }
        }
    }
    return n;
}

}  // namespace

// The handles stay null when libcurl could not be loaded. cancelled is atomic because Cancel sets
// it from other threads, and it is not reset, so later Posts give up as well.
struct CurlUploader::Impl {
    CURL* easy = nullptr;
    CURLM* multi = nullptr;
    curl_slist* headers = nullptr;
    std::atomic<bool> cancelled{false};
};

CurlUploader::CurlUploader() : _impl(std::make_unique<Impl>()) {
    const CurlApi& c = Curl();
    if (!c.error.empty()) return;
    _impl->easy = c.easy_init();
    _impl->multi = c.multi_init();
    _impl->headers = c.slist_append(nullptr, "Content-Type: application/x-ndjson");
    _impl->headers = c.slist_append(_impl->headers, "Content-Encoding: gzip");
    // A header with no value removes the one libcurl would add itself, so a larger body is sent
    // without waiting for "100 Continue".
    _impl->headers = c.slist_append(_impl->headers, "Expect:");
}

CurlUploader::~CurlUploader() {
    const CurlApi& c = Curl();
    // Without a complete table the pointers below may be null, and the constructor made nothing to
    // free.
    if (!c.error.empty()) return;
    c.slist_free_all(_impl->headers);
    if (_impl->easy) c.easy_cleanup(_impl->easy);
    if (_impl->multi) c.multi_cleanup(_impl->multi);
}

void CurlUploader::Cancel() {
    // The flag is set before the wakeup, so the woken loop finds it.
    _impl->cancelled = true;
    if (_impl->multi) Curl().multi_wakeup(_impl->multi);
}

UploadResponse CurlUploader::Post(const std::string& url, const std::string& body, double timeoutSeconds) {
    UploadResponse r;
    Impl& s = *_impl;
    const CurlApi& c = Curl();
    if (!c.error.empty()) {
        r.error = c.error;
        return r;
    }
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
    // A batch that cannot be compressed returns with status 0, before the network is touched.
    if (!GzipCompress(body, gz, r.error)) return r;

    Exchange x;
    CURL* e = s.easy;
    // Clears the previous call's options, among them pointers to its local buffers, while live
    // connections remain available for reuse.
    c.easy_reset(e);
    c.easy_setopt(e, CURLOPT_URL, url.c_str());
    c.easy_setopt(e, CURLOPT_PROXY, "");  // exactly the URL given, whatever the environment says
    // Keeps libcurl from using signals for timeouts, which does not suit a program with several
    // threads.
    c.easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
    c.easy_setopt(e, CURLOPT_POST, 1L);
    // libcurl does not copy this buffer, so gz must outlive the transfer. The size is given
    // explicitly because gzip data may contain zero bytes.
    c.easy_setopt(e, CURLOPT_POSTFIELDS, gz.data());
    c.easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(gz.size()));
    c.easy_setopt(e, CURLOPT_HTTPHEADER, s.headers);
    c.easy_setopt(e, CURLOPT_WRITEFUNCTION, OnBody);
    c.easy_setopt(e, CURLOPT_WRITEDATA, &x);
    c.easy_setopt(e, CURLOPT_HEADERFUNCTION, OnHeader);
    c.easy_setopt(e, CURLOPT_HEADERDATA, &x);
    // At least 1 ms, since libcurl reads 0 as no time limit: 0.0004 s would be cut to 0 and
    // becomes 1, while 10 s gives 10000.
    const long timeoutMs = std::max(1L, static_cast<long>(timeoutSeconds * 1000.0));
    c.easy_setopt(e, CURLOPT_TIMEOUT_MS, timeoutMs);
    c.easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, timeoutMs);

    c.multi_add_handle(s.multi, e);
    int running = 1;
    CURLcode result = CURLE_OK;
    bool finished = false;
    // Each round advances the transfer, looks for its completion, then for a cancel, and only then
    // waits. A transfer that has just finished therefore keeps its result even if Cancel came in
    // the same round.
    while (!finished) {
        if (c.multi_perform(s.multi, &running) != CURLM_OK) {
            result = CURLE_FAILED_INIT;
            break;
        }
        int left = 0;
        while (CURLMsg* m = c.multi_info_read(s.multi, &left))
            if (m->msg == CURLMSG_DONE) {
                // Read here because the message is no longer valid once the handle is removed.
                result = m->data.result;
                finished = true;
            }
        if (finished) break;
        if (s.cancelled) {
            // Serves as the marker by which the code after the loop tells a cancel from a network
            // failure.
            result = CURLE_ABORTED_BY_CALLBACK;
            break;
        }
        // Returns on socket activity, on the wakeup from Cancel, or after 100 ms at the latest.
        c.multi_poll(s.multi, nullptr, 0, 100, nullptr);
    }
    // Every way out of the loop passes here: the handle must leave the multi before the next Post
    // can add it again.
    c.multi_remove_handle(s.multi, e);

    if (result != CURLE_OK) {
        r.cancelled = result == CURLE_ABORTED_BY_CALLBACK;
        r.error = r.cancelled ? "cancelled" : c.easy_strerror(result);
        return r;
    }
    // Any HTTP answer counts as a response, so a 500 returns with its status and body and an empty
    // error. The variable is a long because getinfo writes one through the pointer.
    long status = 0;
    c.easy_getinfo(e, CURLINFO_RESPONSE_CODE, &status);
    r.status = static_cast<int>(status);
    r.body = std::move(x.body);
    r.retryAfterSeconds = x.retryAfter;
    return r;
}

}  // namespace Platform
