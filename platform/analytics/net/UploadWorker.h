#pragma once
// The thread that drains the queue: it sleeps until an event is queued or a backoff ends, sends
// batches through an AnalyticsDelivery, and never touches the caller's thread. Stop() flushes
// what it can within a deadline: a request still under way then is cancelled, and what was not
// delivered stays queued for the next run.
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

#include "platform/analytics/AnalyticsDelivery.h"

namespace Platform {

class UploadWorker {
public:
    UploadWorker(std::shared_ptr<AnalyticsQueue> queue, std::shared_ptr<AnalyticsUploader> uploader,
                 DeliverySettings settings);
    ~UploadWorker();  // Stop(0)
    UploadWorker(const UploadWorker&) = delete;
    UploadWorker& operator=(const UploadWorker&) = delete;

    // Something was queued: send it now unless a backoff is running. Cheap; never blocks on I/O.
    void Wake();
    // Keeps sending until the queue is empty or `deadlineSeconds` have passed, then ends the
    // thread. Safe to call more than once.
    void Stop(double deadlineSeconds);

    // What has happened so far (from any thread).
    struct Counts {
        std::int64_t delivered = 0, deadLettered = 0, posts = 0;
        int failures = 0;
        double lastWaitSeconds = 0.0;  // the last backoff chosen
        bool idle = false;  // the queue was empty at the last look
    };
    Counts Snapshot() const;

private:
    void Run();

    std::shared_ptr<AnalyticsQueue> _queue;
    std::shared_ptr<AnalyticsUploader> _uploader;
    AnalyticsDelivery _delivery;
    double _requestTimeout;
    mutable std::mutex _mutex;
    std::condition_variable _cv;
    bool _woken = true, _stopping = false, _finished = false;
    std::chrono::steady_clock::time_point _deadline;
    Counts _counts;
    std::thread _thread;
};

}  // namespace Platform
