// What analytics delivery costs the main thread: a frame of an empty world (the reference),
// the same frame while the upload worker sits idle, and while it sends batches to a local sink;
// and what one queued call costs the thread that makes it. After the suites, the same frames are
// timed one by one to compare the longest and the 99th percentile frame, the hitch a player
// would feel, each beside the empty frame's measured in the same run. (The longest frame of any
// row is the operating system's doing on a shared machine: the empty row has one as long.)
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <thread>
#include <vector>

#include "platform/analytics/AnalyticsQueue.h"
#include "platform/analytics/net/CurlUploader.h"
#include "platform/analytics/net/UploadWorker.h"
#include "platform/core/World.h"

using namespace Platform;

namespace {

// A local HTTP endpoint that answers every request 200, on keep-alive connections.
class Sink {
public:
    Sink() {
        _fd = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof a;
        bind(_fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
        listen(_fd, 8);
        getsockname(_fd, reinterpret_cast<sockaddr*>(&a), &size);
        _port = ntohs(a.sin_port);
        _thread = std::thread([this] { Serve(); });
    }
    ~Sink() {
        _stop = true;
        _thread.join();
        close(_fd);
    }
    std::string Url() const { return "http://127.0.0.1:" + std::to_string(_port) + "/"; }
    long Requests() const { return _requests; }

private:
    void Serve() {
        while (!_stop) {
            pollfd p{_fd, POLLIN, 0};
            if (poll(&p, 1, 20) <= 0) continue;
            const int c = accept(_fd, nullptr, nullptr);
            std::string data;
            char buffer[65536];
            while (!_stop) {
                pollfd q{c, POLLIN, 0};
                if (poll(&q, 1, 20) <= 0) continue;
                const ssize_t n = recv(c, buffer, sizeof buffer, 0);
                if (n <= 0) break;
                data.append(buffer, static_cast<size_t>(n));
                for (;;) {
                    const auto end = data.find("\r\n\r\n");
                    if (end == std::string::npos) break;
                    auto at = data.find("Content-Length: ");
                    const size_t length = at < end ? std::stoul(data.substr(at + 16)) : 0;
                    if (data.size() < end + 4 + length) break;
                    data.erase(0, end + 4 + length);
                    const char ok[] = "HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n";
                    send(c, ok, sizeof ok - 1, MSG_NOSIGNAL);
                    ++_requests;
                }
            }
            close(c);
        }
    }
    int _fd = -1, _port = 0;
    std::atomic<bool> _stop{false};
    std::atomic<long> _requests{0};
    std::thread _thread;
};

// A queue in a throwaway directory, a worker sending it to the sink, and optionally a thread
// that keeps queueing events so there is always a batch under way.
struct Delivery {
    enum Mode { None, Idle, Sending };
    explicit Delivery(Mode mode) {
        if (mode == None) return;
        dir = std::filesystem::temp_directory_path() / ("punchrun-bench-" + std::to_string(getpid()));
        std::filesystem::create_directories(dir);
        queue = std::make_shared<AnalyticsQueue>((dir / "analytics.db").string());
        DeliverySettings s;
        s.endpoint = sink.Url();
        s.batchEvents = 50;
        worker = std::make_unique<UploadWorker>(queue, std::make_shared<CurlUploader>(), s);
        queue->SetSubmitListener([w = worker.get()] { w->Wake(); });
        if (mode == Sending)
            feeder = std::thread([this] {
                const AnalyticsIdentity who{NewUuidV4(), NewUuidV4(), "bench", "linux"};
                while (!stop) {
                    queue->Append(AnalyticsCall::DesignEvent("Level1:Attempts", 1.0f), NewUuidV4(), 0, who);
                    std::this_thread::sleep_for(std::chrono::milliseconds(2));  // let the worker have the file
                }
            });
    }
    ~Delivery() {
        stop = true;
        if (feeder.joinable()) feeder.join();
        if (queue) queue->SetSubmitListener({});
        worker.reset();
        queue.reset();
        if (!dir.empty()) std::filesystem::remove_all(dir);
    }
    Sink sink;
    std::filesystem::path dir;
    std::shared_ptr<AnalyticsQueue> queue;
    std::unique_ptr<UploadWorker> worker;
    std::atomic<bool> stop{false};
    std::thread feeder;
};

void Frames(benchmark::State& state, Delivery::Mode mode) {
    Delivery delivery(mode);
    World world;
    world.Tick(1.0f / 60.0f);
    for (auto _ : state) world.Tick(1.0f / 60.0f);
    if (delivery.worker) state.counters["batches"] = static_cast<double>(delivery.sink.Requests());
}
void BM_EmptyFrame(benchmark::State& s) { Frames(s, Delivery::None); }
void BM_FrameUploaderIdle(benchmark::State& s) { Frames(s, Delivery::Idle); }
void BM_FrameWhileSending(benchmark::State& s) { Frames(s, Delivery::Sending); }
BENCHMARK(BM_EmptyFrame);
BENCHMARK(BM_FrameUploaderIdle);
BENCHMARK(BM_FrameWhileSending);

// One analytics call on the calling thread: the append (durable when it returns) and the wake.
void BM_QueueOneCall(benchmark::State& state) {
    Delivery delivery(Delivery::Idle);
    for (auto _ : state) delivery.queue->Submit(AnalyticsCall::DesignEvent("Level1:Attempts", 1.0f));
}
BENCHMARK(BM_QueueOneCall)->Unit(benchmark::kMicrosecond);

struct FrameTimes {
    double median = 0, p99 = 0, p999 = 0, longest = 0, mean = 0;
};

FrameTimes Time(Delivery::Mode mode, int frames) {
    Delivery delivery(mode);
    World world;
    for (int i = 0; i < 10000; ++i) world.Tick(1.0f / 60.0f);  // warm: first-touch page faults are not the uploader's
    std::vector<double> ns;
    ns.reserve(static_cast<size_t>(frames));
    for (int i = 0; i < frames; ++i) {
        const auto start = std::chrono::steady_clock::now();
        world.Tick(1.0f / 60.0f);
        ns.push_back(std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count());
    }
    FrameTimes t;
    for (double v : ns) t.mean += v / frames;
    std::sort(ns.begin(), ns.end());
    t.median = ns[ns.size() / 2];
    t.p99 = ns[ns.size() * 99 / 100];
    t.p999 = ns[ns.size() * 999 / 1000];
    t.longest = ns.back();
    return t;
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    const int frames = 200000;
    const FrameTimes empty = Time(Delivery::None, frames);
    const FrameTimes idle = Time(Delivery::Idle, frames);
    const FrameTimes sending = Time(Delivery::Sending, frames);
    std::printf("\nAnalytics delivery on the main thread, %d frames each (ns; ratio = figure / empty frame)\n", frames);
    std::printf("%-16s %9s %9s %9s %9s %11s %13s\n", "frame", "mean", "median", "p99", "p99.9", "longest",
                "mean - empty");
    auto row = [&](const char* name, const FrameTimes& t) {
        std::printf("%-16s %9.1f %9.1f %9.1f %9.1f %11.1f %13.1f   ratio mean %.2f, p99.9 %.2f\n", name, t.mean,
                    t.median, t.p99, t.p999, t.longest, t.mean - empty.mean, t.mean / empty.mean, t.p999 / empty.p999);
    };
    row("empty", empty);
    row("uploader idle", idle);
    row("while sending", sending);
    return 0;
}
