#pragma once
// A small HTTP proxy on 127.0.0.1 that answers the next requests with scripted faults (a status
// with headers and body, or no answer at all until the client gives up) and passes every other
// request on to the upstream server. It keeps what each request carried, gunzipped, so a test
// can check that a retry sent the same batch. One connection at a time, closed after each answer.
#include <atomic>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace AnalyticsTests {

struct Fault {
    enum Kind { Status, Hang } kind = Status;
    int status = 500;
    std::string headers;  // extra header lines, each ending in "\r\n"
    std::string body;
};

class FaultProxy {
public:
    // `upstreamPort` 0: no upstream; unscripted requests get 200 and are only recorded.
    explicit FaultProxy(int upstreamPort);
    ~FaultProxy();

    void Script(std::vector<Fault> faults);
    // "http://127.0.0.1:<port>" followed by `pathAndQuery`.
    std::string Url(const std::string& pathAndQuery) const;

    struct Request {
        bool faulted = false;   // answered from the script
        int status = 0;         // what the client was answered (0: no answer)
        std::string body;       // the request body, gunzipped when it was sent gzipped
        bool gzipped = false;
    };
    std::vector<Request> Requests() const;
    // Requests read in full so far, including one still being answered (or not answered).
    int Received() const { return _received; }

private:
    void Serve();
    void Handle(int client);

    int _listen = -1, _port = 0, _upstream = 0;
    std::atomic<bool> _stop{false};
    std::atomic<int> _received{0};
    mutable std::mutex _mutex;
    std::deque<Fault> _script;
    std::vector<Request> _requests;
    std::thread _thread;
};

}  // namespace AnalyticsTests
