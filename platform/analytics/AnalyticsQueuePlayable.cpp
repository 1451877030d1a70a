// The playable's analytics queue: the events of this page view kept in memory, oldest first,
// without SQLite. Nothing outlives the page and nothing leaves it (a playable asks the network
// for nothing; the ad container measures what it needs itself). The bounds hold as in the
// durable queue: past them the oldest go first.
#include <algorithm>
#include <deque>
#include <mutex>

#include "platform/analytics/AnalyticsQueue.h"
#include "platform/core/Log.h"
#include "platform/io/DataDirectory.h"
#include "platform/io/Files.h"

namespace Platform {

// One mutex guards the counters, the listener and two parallel deques: index i in events and in
// calls is the same submission, so whatever adds or removes an entry must do it in both. bytes is
// the sum of line.size() + 1 over events and has to follow every change to them.
struct AnalyticsQueue::Impl {
    std::mutex mutex;
    std::string path;
    AnalyticsBounds bounds;
    std::deque<QueuedEvent> events;
    std::deque<AnalyticsCall> calls;  // beside events, for ReadAll
    std::int64_t bytes = 0;
    std::int64_t nextSeq = 1;
    std::int64_t dropped = 0;
    std::int64_t deadLetters = 0;
    bool warned = false;
    std::function<void()> listener;

    // Needs the mutex held and at least one event. The size is subtracted first, because the line
    // is gone after pop_front.
    void DropOldest() {
        bytes -= static_cast<std::int64_t>(events.front().line.size() + 1);
        events.pop_front();
        calls.pop_front();
        ++dropped;
    }
    // Runs with the mutex held, after an append or a change of bounds. With maxEvents 3 and 5
    // events held, the first two go. An event whose own line exceeds maxBytes empties the queue,
    // itself included. The warning comes once per queue and gives the count of that first pass;
    // later drops show only in dropped.
    void Bound() {
        const std::int64_t before = dropped;
        while (!events.empty() && (static_cast<std::int64_t>(events.size()) > bounds.maxEvents || bytes > bounds.maxBytes))
            DropOldest();
        if (dropped > before && !warned) {
            warned = true;
            Log::Warning("AnalyticsQueue: the queue is full; dropped the " + std::to_string(dropped - before) +
                         " oldest events");
        }
    }
    // Removes the events whose seq is in `seqs`; how many went.
    std::int64_t Remove(const std::vector<std::int64_t>& seqs) {
        std::int64_t removed = 0;
        // The index moves on only when nothing was erased, since the next event slides into the
        // gap. Removing seqs 1 and 2 from 1, 2, 3 erases twice at index 0, then steps past 3.
        for (size_t i = 0; i < events.size();) {
            if (std::find(seqs.begin(), seqs.end(), events[i].seq) != seqs.end()) {
                bytes -= static_cast<std::int64_t>(events[i].line.size() + 1);
                events.erase(events.begin() + static_cast<std::ptrdiff_t>(i));
                calls.erase(calls.begin() + static_cast<std::ptrdiff_t>(i));
                ++removed;
            } else {
                ++i;
            }
        }
        return removed;
    }
};

AnalyticsQueue::AnalyticsQueue() : _impl(std::make_unique<Impl>()) {}

AnalyticsQueue::AnalyticsQueue(std::string path, AnalyticsBounds bounds) : _impl(std::make_unique<Impl>()) {
    _impl->path = std::move(path);
    _impl->bounds = bounds;
}

AnalyticsQueue::~AnalyticsQueue() = default;

bool AnalyticsQueue::IsOpen() const { return true; }
const std::string& AnalyticsQueue::Path() const { return _impl->path; }

void AnalyticsQueue::Submit(const AnalyticsCall& call) {
    Append(call, NewUuidV4(), UtcNowMillis(), CurrentAnalyticsIdentity());
}

void AnalyticsQueue::Append(const AnalyticsCall& call, const std::string& id, std::int64_t atMillis,
                            const AnalyticsIdentity& identity) {
    // The listener is copied under the lock and called after it is released, so it may call back
    // into the queue without deadlocking on the non-recursive mutex.
    std::function<void()> listener;
    {
        std::lock_guard lock(_impl->mutex);
        // Numbering under the same lock as the push keeps events in ascending seq order.
        QueuedEvent e{_impl->nextSeq++, id, AnalyticsEventLine(call, id, atMillis, identity)};
        _impl->bytes += static_cast<std::int64_t>(e.line.size() + 1);
        _impl->events.push_back(std::move(e));
        _impl->calls.push_back(call);
        _impl->Bound();
        listener = _impl->listener;
    }
    if (listener) listener();
}

std::vector<AnalyticsCall> AnalyticsQueue::ReadAll() {
    std::lock_guard lock(_impl->mutex);
    return {_impl->calls.begin(), _impl->calls.end()};
}

// Copies events without removing them; passing the last seq received as afterSeq gives the next
// batch. The first match is taken even when it exceeds maxBytes, so one long line cannot stall the
// reader. With maxBytes 100 and lines of 60 and 50 characters, 61 + 51 = 112 is too much and only
// the first is returned.
std::vector<QueuedEvent> AnalyticsQueue::Oldest(std::size_t maxEvents, std::size_t maxBytes, std::int64_t afterSeq) {
    std::lock_guard lock(_impl->mutex);
    std::vector<QueuedEvent> out;
    std::size_t bytes = 0;
    for (const QueuedEvent& e : _impl->events) {
        if (e.seq <= afterSeq) continue;
        if (out.size() >= maxEvents) break;
        if (!out.empty() && bytes + e.line.size() + 1 > maxBytes) break;
        bytes += e.line.size() + 1;
        out.push_back(e);
    }
    return out;
}

// Seqs no longer queued, for instance dropped by the bounds in the meantime, are ignored, and the
// result is still true.
bool AnalyticsQueue::Delete(const std::vector<std::int64_t>& seqs) {
    std::lock_guard lock(_impl->mutex);
    _impl->Remove(seqs);
    return true;
}

bool AnalyticsQueue::DeadLetter(const std::vector<std::int64_t>& seqs, const std::string&) {
    std::lock_guard lock(_impl->mutex);
    // Rejected events are counted, not kept, and only those that were still queued add to the
    // count.
    _impl->deadLetters += _impl->Remove(seqs);
    return true;
}

std::int64_t AnalyticsQueue::PendingCount() {
    std::lock_guard lock(_impl->mutex);
    return static_cast<std::int64_t>(_impl->events.size());
}

std::int64_t AnalyticsQueue::DeadLetterCount() {
    std::lock_guard lock(_impl->mutex);
    return _impl->deadLetters;
}

std::int64_t AnalyticsQueue::DroppedCount() const {
    std::lock_guard lock(_impl->mutex);
    return _impl->dropped;
}

void AnalyticsQueue::SetBounds(AnalyticsBounds bounds) {
    std::lock_guard lock(_impl->mutex);
    _impl->bounds = bounds;
    // Smaller bounds take effect here, without waiting for the next append.
    _impl->Bound();
}

void AnalyticsQueue::SetSubmitListener(std::function<void()> listener) {
    std::lock_guard lock(_impl->mutex);
    _impl->listener = std::move(listener);
}

std::string AnalyticsQueue::DefaultPath() { return Files::Join(DataDirectory::Get(), "analytics.db"); }

// No queue outlives a page view, so there is never one to export.
bool AnalyticsQueue::ExportJsonLines(const std::string&, std::ostream&) { return true; }

}  // namespace Platform
