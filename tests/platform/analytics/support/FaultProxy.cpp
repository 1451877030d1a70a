/*
 * Accepts loopback connections on one background thread and handles each to its end before taking
 * the next. A complete request takes the next scripted fault if there is one; otherwise it gets an
 * empty 200 or is relayed to the upstream port. The script and the request records are shared with
 * the test thread under a mutex, while the stop flag and the received counter are atomic. Socket
 * reads wait in 50 ms slices, so the destructor can end the thread even while a client is left
 * hanging.
 */
#include "FaultProxy.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>

#include "platform/analytics/net/Gzip.h"

namespace AnalyticsTests {
namespace {

std::string Lower(std::string s) {
    // tolower is undefined for negative values other than EOF, which a plain char above 127 can
    // be; hence the unsigned cast.
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// Reads until `ready` says the data is complete, the peer closes, or `stop` is set.
template <class Ready>
bool ReadUntil(int fd, std::string& data, const std::atomic<bool>& stop, Ready ready) {
    char buffer[65536];
    while (!ready(data)) {
        pollfd p{fd, POLLIN, 0};
        // The short timeout exists only to look at `stop` regularly; a timeout by itself is not an
        // error and the wait goes on.
        const int n = poll(&p, 1, 50);
        if (stop) return false;
        if (n <= 0) continue;
        const ssize_t got = recv(fd, buffer, sizeof buffer, 0);
        // Once the peer has closed, only the data already held counts. With a predicate that is
        // always false, this makes the function read to the end of the connection.
        if (got <= 0) return ready(data);
        data.append(buffer, static_cast<size_t>(got));
    }
    return true;
}

void SendAll(int fd, const std::string& data) {
    size_t sent = 0;
    while (sent < data.size()) {
        // MSG_NOSIGNAL turns a write to a closed connection into an error return; otherwise
        // SIGPIPE could end the whole test process. A send may also take only part of the data,
        // hence the loop.
        const ssize_t n = send(fd, data.data() + sent, data.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) return;
        sent += static_cast<size_t>(n);
    }
}

// The value of header `name` (lower case) in `head`, or "".
std::string Header(const std::string& head, const std::string& name) {
    const std::string lower = Lower(head);
    // Requiring the preceding line break keeps the name from matching inside another header or in
    // the request line. The 3 added below covers that "\r\n" and the colon.
    const auto at = lower.find("\r\n" + name + ":");
    if (at == std::string::npos) return "";
    const auto start = at + name.size() + 3;
    std::string value = head.substr(start, head.find("\r\n", start) - start);
    value.erase(0, value.find_first_not_of(' '));
    return value;
}

// `head` with its Connection and Keep-Alive lines replaced by "Connection: close".
std::string WithClose(const std::string& head) {
    std::string out;
    size_t at = 0;
    while (at < head.size()) {
        const size_t end = head.find("\r\n", at);
        const std::string line = head.substr(at, end == std::string::npos ? std::string::npos : end - at);
        const std::string lower = Lower(line);
        // Each line kept gets its own line break, so "A: 1\r\nKeep-Alive: 5\r\n" becomes "A:
        // 1\r\n" and then the closing header and blank line are appended.
        if (lower.rfind("connection:", 0) != 0 && lower.rfind("keep-alive:", 0) != 0) out += line + "\r\n";
        if (end == std::string::npos) break;
        at = end + 2;
    }
    while (out.size() >= 4 && out.compare(out.size() - 4, 4, "\r\n\r\n") == 0) out.resize(out.size() - 2);
    return out + "Connection: close\r\n\r\n";
}

int Connect(int port) {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(static_cast<uint16_t>(port));
    if (connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

}  // namespace

FaultProxy::FaultProxy(int upstreamPort) : _upstream(upstreamPort) {
    _listen = socket(AF_INET, SOCK_STREAM, 0);
    const int yes = 1;
    setsockopt(_listen, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof a;
    // sin_port is still zero, so the system picks a free port, which getsockname then reports for
    // Url().
    bind(_listen, reinterpret_cast<sockaddr*>(&a), sizeof a);
    listen(_listen, 16);
    getsockname(_listen, reinterpret_cast<sockaddr*>(&a), &size);
    _port = ntohs(a.sin_port);
    // Started last, because Serve() uses the listening socket at once.
    _thread = std::thread([this] { Serve(); });
}

FaultProxy::~FaultProxy() {
    _stop = true;
    // The thread must have finished before the socket it polls is closed.
    _thread.join();
    close(_listen);
}

void FaultProxy::Script(std::vector<Fault> faults) {
    std::lock_guard lock(_mutex);
    // Replaces faults not yet used; it does not add to them.
    _script.assign(faults.begin(), faults.end());
}

std::string FaultProxy::Url(const std::string& pathAndQuery) const {
    return "http://127.0.0.1:" + std::to_string(_port) + pathAndQuery;
}

std::vector<FaultProxy::Request> FaultProxy::Requests() const {
    std::lock_guard lock(_mutex);
    return _requests;
}

void FaultProxy::Serve() {
    while (!_stop) {
        pollfd p{_listen, POLLIN, 0};
        if (poll(&p, 1, 50) <= 0) continue;
        const int client = accept(_listen, nullptr, nullptr);
        if (client < 0) continue;
        Handle(client);
        close(client);
    }
}

void FaultProxy::Handle(int client) {
    std::string data;
    auto complete = [](const std::string& d) {
        const auto end = d.find("\r\n\r\n");
        if (end == std::string::npos) return false;
        // Header() is given the head with its last line break, so it can find the end of the final
        // value. With no Content-Length the body counts as empty and the request is complete at
        // the blank line.
        const std::string length = Header(d.substr(0, end + 2), "content-length");
        return d.size() >= end + 4 + (length.empty() ? 0 : std::stoul(length));
    };
    if (!ReadUntil(client, data, _stop, complete) || !complete(data)) return;
    // Counted before any answer, so a test can tell that a request has arrived while it is still
    // hanging and not yet in Requests().
    ++_received;
    const auto headEnd = data.find("\r\n\r\n");
    const std::string head = data.substr(0, headEnd + 2);
    Request r;
    r.body = data.substr(headEnd + 4);
    r.gzipped = Lower(Header(head, "content-encoding")) == "gzip";
    if (r.gzipped) {
        std::string plain, error;
        // If decompression fails, the record keeps the bytes as they were sent.
        if (Platform::GzipDecompress(r.body, plain, error)) r.body = plain;
    }
    Fault fault;
    {
        std::lock_guard lock(_mutex);
        // Only a request read in full gets this far, so a connection that breaks off early uses up
        // no fault.
        r.faulted = !_script.empty();
        if (r.faulted) {
            fault = _script.front();
            _script.pop_front();
        }
    }
    // The request is recorded before its answer goes out, so a client that has its answer can
    // count on the record being there.
    auto answer = [&](const std::string& response) {
        {
            std::lock_guard lock(_mutex);
            _requests.push_back(r);
        }
        SendAll(client, response);
    };
    if (r.faulted && fault.kind == Fault::Hang) {
        // No answer: wait for the client to give up (or the proxy to stop).
        std::string rest;
        ReadUntil(client, rest, _stop, [](const std::string&) { return false; });
        // Sends nothing; the call is there to record the request, with status 0, once the wait is
        // over.
        answer("");
    } else if (r.faulted) {
        r.status = fault.status;
        answer("HTTP/1.1 " + std::to_string(fault.status) + " Scripted\r\n" + fault.headers +
               "Content-Length: " + std::to_string(fault.body.size()) + "\r\nConnection: close\r\n\r\n" + fault.body);
    } else if (_upstream == 0) {
        r.status = 200;
        answer("HTTP/1.1 200 OK\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
    } else if (const int up = Connect(_upstream); up >= 0) {
        // The body is taken from `data`, not r.body, so a gzipped request goes on still compressed
        // and matches its headers. Asking the upstream to close is what lets the read below end
        // after one reply.
        SendAll(up, WithClose(head) + data.substr(headEnd + 4));
        std::string reply;
        ReadUntil(up, reply, _stop, [](const std::string&) { return false; });
        close(up);
        const auto end = reply.find("\r\n\r\n");
        // The code follows the first space: "HTTP/1.1 200 OK" gives 200. A reply without a
        // complete head leaves the status at 0 and sends the client nothing.
        if (end != std::string::npos) r.status = std::atoi(reply.c_str() + reply.find(' ') + 1);
        answer(end == std::string::npos ? "" : WithClose(reply.substr(0, end + 2)) + reply.substr(end + 4));
    } else {
        answer("");  // no upstream to pass it to: the client sees the connection close
    }
}

}  // namespace AnalyticsTests
