#include "platform/analytics/net/UploadWorker.h"

#include <algorithm>

namespace Platform {

using Clock = std::chrono::steady_clock;

UploadWorker::UploadWorker(std::shared_ptr<AnalyticsQueue> queue, std::shared_ptr<AnalyticsUploader> uploader,
                           DeliverySettings settings)
    : _queue(queue), _uploader(uploader), _delivery(queue, uploader, settings),
      _requestTimeout(settings.requestTimeoutSeconds) {
    _thread = std::thread([this] { Run(); });
}

UploadWorker::~UploadWorker() {
    Stop(0.0);
}

void UploadWorker::Wake() {
    {
        std::lock_guard lock(_mutex);
        _woken = true;
    }
    _cv.notify_all();  // Stop may be waiting on the same variable
}

void UploadWorker::Stop(double deadlineSeconds) {
    std::unique_lock lock(_mutex);
    if (!_thread.joinable()) return;
    if (!_stopping) {
        _stopping = true;
        _deadline = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                       std::chrono::duration<double>(std::max(0.0, deadlineSeconds)));
    }
    _cv.notify_all();
    // The worker leaves by itself when it is done; a request that outlives the deadline is
    // cancelled so that exit never waits for a hanging server.
    _cv.wait_until(lock, _deadline, [&] { return _finished; });
    lock.unlock();
    _uploader->Cancel();
    _thread.join();
}

UploadWorker::Counts UploadWorker::Snapshot() const {
    std::lock_guard lock(_mutex);
    return _counts;
}

void UploadWorker::Run() {
    std::unique_lock lock(_mutex);
    bool backingOff = false;
    Clock::time_point notBefore;
    for (;;) {
        if (_stopping && (Clock::now() >= _deadline || (_counts.idle && !_woken))) break;
        if (backingOff) {
            // A new event does not cut a backoff short; a stop does, when the backoff would end
            // past its deadline (the next run retries).
            if (_stopping && notBefore > _deadline) break;
            const bool wasStopping = _stopping;
            _cv.wait_until(lock, notBefore, [&] { return _stopping != wasStopping; });
            if (Clock::now() < notBefore) continue;
            backingOff = false;
            _woken = true;
        } else if (!_woken) {
            _cv.wait(lock, [&] { return _woken || _stopping; });
            continue;
        }
        _woken = false;
        double timeout = _requestTimeout;
        if (_stopping)
            timeout = std::min(timeout, std::chrono::duration<double>(_deadline - Clock::now()).count());
        lock.unlock();
        const AnalyticsDelivery::Step step = _delivery.Send(std::max(timeout, 0.001));
        lock.lock();
        _counts.delivered = _delivery.Delivered();
        _counts.deadLettered = _delivery.DeadLettered();
        _counts.posts = _delivery.Posts();
        _counts.failures = _delivery.Failures();
        _counts.idle = step.kind == AnalyticsDelivery::Step::Idle;
        if (step.kind == AnalyticsDelivery::Step::Sent) _woken = true;  // more may be queued
        if (step.kind == AnalyticsDelivery::Step::Backoff) {
            backingOff = true;
            _counts.lastWaitSeconds = step.waitSeconds;
            notBefore = Clock::now() +
                        std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(step.waitSeconds));
        }
        _cv.notify_all();
    }
    _finished = true;
    _cv.notify_all();
}

}  // namespace Platform
