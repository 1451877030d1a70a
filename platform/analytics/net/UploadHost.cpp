// The desktop build sends its queue from a worker thread through libcurl.
#include <memory>
#include <mutex>

#include "platform/analytics/AnalyticsBackend.h"
#include "platform/analytics/AnalyticsSettings.h"
#include "platform/analytics/AnalyticsUpload.h"
#include "platform/analytics/net/CurlUploader.h"
#include "platform/analytics/net/UploadWorker.h"
#include "platform/core/Log.h"

namespace Platform {
namespace {
// The running worker and the queue it drains. `worker` is null while nothing runs, which is what
// Stop tests. `exitFlushSeconds` keeps the value loaded by Start, so Stop doesn't read the
// settings again.
struct Host {
    std::mutex mutex;
    std::shared_ptr<AnalyticsQueue> queue;
    std::unique_ptr<UploadWorker> worker;
    double exitFlushSeconds = 2.0;
};
Host& H() {
    static Host h;
    return h;
}
}  // namespace

bool AnalyticsUpload::Start(const std::string& endpointOverride) {
    // Ends an earlier worker first, so a start that fails further down leaves none running. It
    // must come before the lock below, because Stop takes the same non-recursive mutex.
    Stop();
    const AnalyticsSettings settings = AnalyticsSettings::Load();
    const std::string endpoint = endpointOverride.empty() ? settings.endpoint : endpointOverride;
    if (endpoint.empty()) return false;
    std::string why;
    if (!IsUploadEndpoint(endpoint, why)) {
        Log::Error("Analytics: " + why + "; nothing is sent");
        return false;
    }
    auto queue = Analytics::DefaultQueue();
    if (!queue->IsOpen()) return false;  // the queue said why
    DeliverySettings d;
    d.endpoint = endpoint;
    d.batchBytes = static_cast<std::size_t>(settings.batchKilobytes) * 1000;  // kilobytes of 1000 bytes
    d.batchEvents = static_cast<std::size_t>(settings.batchEvents);
    d.firstRetrySeconds = settings.firstRetrySeconds;
    d.maxRetrySeconds = settings.maxRetrySeconds;
    d.requestTimeoutSeconds = settings.requestTimeoutSeconds;

    Host& h = H();
    std::lock_guard lock(h.mutex);
    h.queue = queue;
    h.exitFlushSeconds = settings.exitFlushSeconds;
    // The worker's thread starts in its constructor and looks at the queue at once, so events left
    // by an earlier run go out without waiting for a new one.
    h.worker = std::make_unique<UploadWorker>(queue, std::make_shared<CurlUploader>(), d);
    UploadWorker* worker = h.worker.get();
    queue->SetSubmitListener([worker] { worker->Wake(); });
    Log::Info("Analytics: sending queued events to " + endpoint);
    return true;
}

void AnalyticsUpload::Stop() {
    Host& h = H();
    std::lock_guard lock(h.mutex);
    if (!h.worker) return;
    // The listener holds a raw pointer to the worker, so it is removed before the worker is
    // destroyed below.
    h.queue->SetSubmitListener({});
    h.worker->Stop(h.exitFlushSeconds);
    // Read after the worker's Stop has joined the thread, so these counts are final.
    const UploadWorker::Counts c = h.worker->Snapshot();
    if (!c.idle)
        Log::Info("Analytics: " + std::to_string(h.queue->PendingCount()) +
                  " event(s) stay queued for the next run");
    h.worker.reset();
    h.queue.reset();
}

bool AnalyticsUpload::Available() {
    return true;
}

}  // namespace Platform
