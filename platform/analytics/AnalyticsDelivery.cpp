/*
 * Each Send makes at most one HTTP post and settles its answer against the queue: events leave it
 * after a 2xx answer, or singly into the dead letters. The batch being settled is the back of
 * _parts, a stack that is refilled from the queue only when empty, so a retry posts the same
 * events in the same order. ClassifyUpload turns the response into the verdict that Send branches
 * on, and the returned Step tells the caller whether to go on or wait. The members have no lock,
 * so calls to Send must not overlap.
 */
#include "platform/analytics/AnalyticsDelivery.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <random>

#include "platform/core/Log.h"

namespace Platform {
namespace {

// ClickHouse answers a row it cannot read with one of these (HTTP 400 or 500, by version):
// CANNOT_PARSE_TEXT, CANNOT_PARSE_QUOTED_STRING, CANNOT_PARSE_INPUT_ASSERTION_FAILED,
// ATTEMPT_TO_READ_AFTER_EOF, CANNOT_PARSE_DATE, CANNOT_PARSE_DATETIME, TYPE_MISMATCH,
// CANNOT_CONVERT_TYPE, CANNOT_PARSE_NUMBER, INCORRECT_DATA (an unknown field), TOO_LARGE_STRING_SIZE.
constexpr int kClickHouseParseErrors[] = {6, 26, 27, 32, 38, 41, 53, 70, 72, 117, 131};

// Without a newline find gives npos and substr takes the whole text. The cut keeps a long error
// page out of the log line and the dead letter reason.
std::string FirstLine(const std::string& text) {
    std::string line = text.substr(0, text.find('\n'));
    if (line.size() > 300) line = line.substr(0, 300) + "...";
    return line;
}

std::string Describe(const UploadResponse& r) {
    if (r.status == 0) return r.error.empty() ? "no answer" : r.error;
    std::string out = "HTTP " + std::to_string(r.status);
    if (!r.body.empty()) out += ": " + FirstLine(r.body);
    return out;
}

// Every line, the last included, ends in a newline; AnalyticsQueue::Oldest counts that extra byte
// per event against the batch limit.
std::string Body(const std::vector<QueuedEvent>& batch) {
    std::string body;
    for (const QueuedEvent& e : batch) body.append(e.line).push_back('\n');
    return body;
}

std::vector<std::int64_t> Seqs(const std::vector<QueuedEvent>& batch) {
    std::vector<std::int64_t> out;
    for (const QueuedEvent& e : batch) out.push_back(e.seq);
    return out;
}

}  // namespace

// The prefix is six characters long and strtol stops at the first non-digit, so "Code: 27. x"
// gives 27. If no digits follow, end has not moved and the result is -1, which matches no entry of
// the parse error list.
int ClickHouseErrorCode(const std::string& body) {
    if (body.rfind("Code: ", 0) != 0) return -1;
    char* end = nullptr;
    const long code = std::strtol(body.c_str() + 6, &end, 10);
    return end == body.c_str() + 6 ? -1 : static_cast<int>(code);
}

UploadVerdict ClassifyUpload(const UploadResponse& r) {
    if (r.status >= 200 && r.status < 300) return UploadVerdict::Delivered;
    const int code = ClickHouseErrorCode(r.body);
    // This has to come before the status checks, because a 500 would otherwise fall through to
    // Retry: a 500 with "Code: 27" is Malformed, a plain 500 is retried.
    if ((r.status == 400 || r.status == 500) &&
        std::find(std::begin(kClickHouseParseErrors), std::end(kClickHouseParseErrors), code) !=
            std::end(kClickHouseParseErrors))
        return UploadVerdict::Malformed;
    if (r.status == 400 || r.status == 413 || r.status == 422) return UploadVerdict::Malformed;
    // Tested before the general 4xx range below, which would otherwise claim both as
    // EndpointRefused.
    if (r.status == 408 || r.status == 429) return UploadVerdict::Retry;
    if (r.status >= 400 && r.status < 500) return UploadVerdict::EndpointRefused;
    return UploadVerdict::Retry;  // no answer, 5xx, and anything else unexpected
}

AnalyticsDelivery::AnalyticsDelivery(std::shared_ptr<AnalyticsQueue> queue, std::shared_ptr<AnalyticsUploader> uploader,
                                     DeliverySettings settings, std::function<double()> random01)
    : _queue(std::move(queue)), _uploader(std::move(uploader)), _settings(std::move(settings)),
      _random(std::move(random01)) {
    if (!_random) {
        // Held by shared_ptr so that copies of the std::function advance one engine instead of
        // each repeating the same draws.
        auto engine = std::make_shared<std::mt19937_64>(std::random_device{}());
        _random = [engine] { return std::uniform_real_distribution<double>(0.0, 1.0)(*engine); };
    }
}

// With the default settings failures 1, 4 and 10 give 1, 8 and 512 seconds, the last capped to
// 300; a draw of 0.5 then makes that 225. Clamping the count to 60 keeps the power finite, and
// counts below 1 act as the first failure.
double AnalyticsDelivery::BackoffSeconds(const DeliverySettings& s, int failures, double random01) {
    const double doubled = s.firstRetrySeconds * std::pow(2.0, std::clamp(failures, 1, 60) - 1);
    const double delay = std::min(doubled, s.maxRetrySeconds);
    return delay * (0.5 + 0.5 * std::clamp(random01, 0.0, 1.0));
}

AnalyticsDelivery::Step AnalyticsDelivery::Send(double timeoutSeconds) {
    Step step;
    if (_parts.empty()) {
        auto batch = _queue->Oldest(_settings.batchEvents, _settings.batchBytes);
        if (batch.empty()) return step;
        _parts.push_back(std::move(batch));
    }
    // A reference into _parts, so everything needed from the batch must be read or copied before
    // pop_back.
    const std::vector<QueuedEvent>& batch = _parts.back();
    // Counted before the answer is known, so failed and cancelled posts are included.
    ++_posts;
    const UploadResponse response = _uploader->Post(_settings.endpoint, Body(batch), timeoutSeconds);
    step.verdict = ClassifyUpload(response);
    switch (step.verdict) {
        case UploadVerdict::Delivered:
            if (_problemReported)
                Log::Info("Analytics: delivering to " + _settings.endpoint + " again");
            _queue->Delete(Seqs(batch));
            _delivered += static_cast<std::int64_t>(batch.size());
            _parts.pop_back();
            _failures = 0;
            _problemReported = false;
            step.kind = Step::Sent;
            return step;
        case UploadVerdict::Malformed: {
            // The endpoint did answer, so the backoff starts over and Sent lets the caller go on
            // without a wait.
            _failures = 0;
            step.kind = Step::Sent;
            // Five events become two and three. The first half is pushed last and so goes out
            // next, keeping the oldest events in front. One bad event among eight costs seven
            // posts: the eight, then two each of four, two and one.
            if (batch.size() > 1) {
                std::vector<QueuedEvent> first(batch.begin(), batch.begin() + static_cast<long>(batch.size() / 2));
                std::vector<QueuedEvent> second(batch.begin() + static_cast<long>(batch.size() / 2), batch.end());
                _parts.pop_back();
                _parts.push_back(std::move(second));
                _parts.push_back(std::move(first));
                return step;
            }
            const QueuedEvent refused = batch.front();
            _parts.pop_back();
            const std::string reason = Describe(response);
            // Counted only when the queue reports that the move to the dead letters was committed.
            if (_queue->DeadLetter({refused.seq}, reason)) ++_deadLettered;
            Log::Error("Analytics: " + _settings.endpoint + " refused event " + refused.id + " as malformed (" +
                       reason + "); it is kept in the dead letters of " + _queue->Path() + " and not sent again");
            return step;
        }
        case UploadVerdict::Retry:
        case UploadVerdict::EndpointRefused:
            break;
    }
    // Checked before the failure count and the log line, so a cancelled post neither lengthens the
    // backoff nor reports an outage.
    if (response.cancelled) {
        // Stopping: the batch stays queued for the next run, and nothing went wrong.
        step.kind = Step::Backoff;
        step.waitSeconds = _settings.maxRetrySeconds;
        return step;
    }
    ++_failures;
    // One line per outage: the flag stays set until a batch is delivered, even if the verdict
    // changes in between.
    if (!_problemReported) {
        _problemReported = true;
        const std::string what = Describe(response);
        if (step.verdict == UploadVerdict::EndpointRefused)
            Log::Error("Analytics: " + _settings.endpoint + " refuses every batch (" + what +
                       "); the events stay queued and are retried");
        else
            Log::Warning("Analytics: cannot deliver to " + _settings.endpoint + " (" + what +
                         "); the events stay queued and are retried with a growing delay");
    }
    step.kind = Step::Backoff;
    // The server's wait is used without jitter and may exceed maxRetrySeconds, up to an hour. An
    // EndpointRefused answer ignores it and takes the computed backoff.
    step.waitSeconds = response.retryAfterSeconds && step.verdict == UploadVerdict::Retry
                           ? std::clamp(*response.retryAfterSeconds, 0.0, 3600.0)
                           : BackoffSeconds(_settings, _failures, _random());
    return step;
}

}  // namespace Platform
