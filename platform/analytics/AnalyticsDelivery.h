#pragma once
// Delivery of the queued events, one step at a time, without a thread or a network of its own
// (the uploader does the sending, a worker or host loop calls Step):
//
// - A batch is the oldest events, at most the configured bytes and count. It is kept until it is
//   settled, and a retry sends the same bytes again, so the server sees the same insert.
// - 2xx: the batch's events are deleted from the queue.
// - No answer, 5xx, 408 and 429: the same batch again after an exponential backoff with jitter
//   (half of the doubled delay plus a random half), or after the server's Retry-After.
// - A batch refused as malformed (400, 413, 422, or ClickHouse's parse errors that come back as
//   500) is split in halves and each half is sent on its own, so the rest of the batch still
//   arrives; a single event refused that way moves to the dead letters with the reason, after
//   one error line, and is never sent again.
// - Any other 4xx (a wrong URL, a missing table, no permission) is the endpoint's fault, not
//   the events': they stay queued, after one error line, and are retried with the backoff.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/analytics/AnalyticsQueue.h"
#include "platform/analytics/AnalyticsUploader.h"

namespace Platform {

struct DeliverySettings {
    std::string endpoint;
    std::size_t batchBytes = 500 * 1000;  // of JSON lines, before compression
    std::size_t batchEvents = 2000;
    double firstRetrySeconds = 1.0;
    double maxRetrySeconds = 300.0;
    double requestTimeoutSeconds = 10.0;
};

enum class UploadVerdict { Delivered, Retry, Malformed, EndpointRefused };
// How a response is treated (see above).
UploadVerdict ClassifyUpload(const UploadResponse& response);
// ClickHouse's "Code: N" at the start of an error body; -1 when there is none.
int ClickHouseErrorCode(const std::string& body);

class AnalyticsDelivery {
public:
    // `random01` gives numbers in [0, 1) for the jitter (tests pass their own).
    AnalyticsDelivery(std::shared_ptr<AnalyticsQueue> queue, std::shared_ptr<AnalyticsUploader> uploader,
                      DeliverySettings settings, std::function<double()> random01 = {});

    struct Step {
        enum Kind { Idle, Sent, Backoff } kind = Idle;  // nothing queued / sent, more may follow / failed
        double waitSeconds = 0.0;                        // Backoff: wait this long before the next step
        UploadVerdict verdict = UploadVerdict::Delivered;  // of the post, when one was made
    };
    // Sends the current batch (reading the next from the queue when there is none) once, waiting
    // at most `timeoutSeconds` for the answer.
    Step Send(double timeoutSeconds);
    // Sends with the configured request timeout.
    Step Send() { return Send(_settings.requestTimeoutSeconds); }

    // The backoff before retry number `failures` (1 for the first) for a jitter draw `random01`.
    static double BackoffSeconds(const DeliverySettings& settings, int failures, double random01);

    std::int64_t Delivered() const { return _delivered; }
    std::int64_t DeadLettered() const { return _deadLettered; }
    std::int64_t Posts() const { return _posts; }
    int Failures() const { return _failures; }

private:
    std::shared_ptr<AnalyticsQueue> _queue;
    std::shared_ptr<AnalyticsUploader> _uploader;
    DeliverySettings _settings;
    std::function<double()> _random;
    // The batch being settled first, then the halves of refused batches still to send.
    std::vector<std::vector<QueuedEvent>> _parts;
    int _failures = 0;
    bool _problemReported = false;
    std::int64_t _delivered = 0, _deadLettered = 0, _posts = 0;
};

}  // namespace Platform
