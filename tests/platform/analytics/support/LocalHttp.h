#pragma once
// Small pieces of HTTP on 127.0.0.1 for the analytics tests: a free port, and a blocking POST.
#include <string>

namespace AnalyticsTests {

// A TCP port on 127.0.0.1 that nothing listened on a moment ago.
int FreeLocalPort();

struct HttpAnswer {
    int status = 0;  // 0: no answer
    std::string body;
};
// POSTs `body` to `url` (plain, no proxy) and waits at most `timeoutSeconds`.
HttpAnswer HttpPost(const std::string& url, const std::string& body, double timeoutSeconds = 30.0);

}  // namespace AnalyticsTests
