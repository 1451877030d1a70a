/*
 * Finds a loopback port by letting the system assign one, and sends a blocking POST through a
 * libcurl handle made for that call.
 */
#include "LocalHttp.h"

#include <arpa/inet.h>
#include <curl/curl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace AnalyticsTests {

int FreeLocalPort() {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = 0;
    socklen_t size = sizeof a;
    int port = 0;
    if (bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
        getsockname(fd, reinterpret_cast<sockaddr*>(&a), &size) == 0)
        port = ntohs(a.sin_port);
    // Nothing reserves the port after this, so another process may take it before the caller does.
    // A failed bind or lookup returns 0.
    close(fd);
    return port;
}

HttpAnswer HttpPost(const std::string& url, const std::string& body, double timeoutSeconds) {
    HttpAnswer answer;
    CURL* c = curl_easy_init();
    curl_easy_setopt(c, CURLOPT_URL, url.c_str());
    curl_easy_setopt(c, CURLOPT_PROXY, "");
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    // libcurl keeps this pointer without copying, so `body` must stay alive until the transfer
    // ends. The explicit size allows zero bytes within it.
    curl_easy_setopt(c, CURLOPT_POSTFIELDS, body.c_str());
    curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE, static_cast<long>(body.size()));
    curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, static_cast<long>(timeoutSeconds * 1000));
    // The plus sign turns the lambda into the plain function pointer this variadic call needs.
    // Returning less than s * n would abort the transfer.
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, +[](char* d, size_t s, size_t n, void* u) {
        static_cast<std::string*>(u)->append(d, s * n);
        return s * n;
    });
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &answer.body);
    // An HTTP error such as 500 still counts as CURLE_OK and keeps its status and body.
    if (curl_easy_perform(c) == CURLE_OK) {
        long status = 0;
        curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &status);
        answer.status = static_cast<int>(status);
    }
    curl_easy_cleanup(c);
    return answer;
}

}  // namespace AnalyticsTests
