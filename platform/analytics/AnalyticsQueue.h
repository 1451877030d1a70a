#pragma once
// The durable queue of analytics events in "analytics.db" (SQLite), which the uploader drains.
// Every call is stamped with its event id, UTC time, install, session, version and platform,
// stored as the exact JSON line that is exported and uploaded (so a retried batch is
// byte-for-byte the same insert), and is kept when the game crashes or is killed right after
// Submit returns (WAL with synchronous NORMAL: no flush to the disk on the calling thread, so a
// power cut may lose the last calls).
//
// The queue is bounded: past `maxEvents` events or `maxBytes` bytes of lines the oldest are
// dropped first, with one warning. Delivered events are deleted; events the server refused as
// malformed move to the "dead_letters" table, where they are kept but never sent again.
//
// A database from before events had ids (the table "calls") is migrated in one transaction on
// open: every row gets an id, the current install and its queued time; nothing is lost.
//
// A database that is damaged (not a database, or failing its integrity check) is moved aside
// to "<path>.corrupt-<UTC time>" (never deleted) and a new queue is started, with one error
// line. One that cannot be opened for another reason (a full disk, permissions, a lock) is left
// as it is and this run's calls are kept in memory, after one error line. A call that finds the
// file busy waits in memory and is written before the next call. Analytics never stops the game.
// All members may be called from any thread (calls are serialised).
#include <cstdint>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "platform/analytics/AnalyticsBackend.h"
#include "platform/analytics/AnalyticsIdentity.h"

namespace Platform {

struct AnalyticsBounds {
    std::int64_t maxEvents = 20000;
    std::int64_t maxBytes = 8 * 1024 * 1024;
};

// One queued event: its place in the queue, its id and its JSON line (no newline).
struct QueuedEvent {
    std::int64_t seq = 0;
    std::string id;
    std::string line;
    friend bool operator==(const QueuedEvent&, const QueuedEvent&) = default;
};

class AnalyticsQueue final : public AnalyticsBackend {
public:
    explicit AnalyticsQueue(std::string path, AnalyticsBounds bounds = {});
    ~AnalyticsQueue() override;
    AnalyticsQueue(const AnalyticsQueue&) = delete;
    AnalyticsQueue& operator=(const AnalyticsQueue&) = delete;

    // Stamps the call with a new id, the time now and CurrentAnalyticsIdentity().
    void Submit(const AnalyticsCall& call) override;
    // The same with everything given (tests, tools).
    void Append(const AnalyticsCall& call, const std::string& id, std::int64_t atMillis,
                const AnalyticsIdentity& identity);
    // The queued calls, oldest first.
    std::vector<AnalyticsCall> ReadAll();
    // The oldest queued events after `afterSeq`, at most `maxEvents` of them and at most
    // `maxBytes` of lines with their newlines (always one when any is queued, however long).
    std::vector<QueuedEvent> Oldest(std::size_t maxEvents, std::size_t maxBytes, std::int64_t afterSeq = 0);
    // Removes delivered events. False (after an error line) when the database refused.
    bool Delete(const std::vector<std::int64_t>& seqs);
    // Moves events to the dead letters with the server's reason.
    bool DeadLetter(const std::vector<std::int64_t>& seqs, const std::string& reason);
    std::int64_t PendingCount();
    std::int64_t DeadLetterCount();
    // Events dropped for the bounds since this queue was opened.
    std::int64_t DroppedCount() const;

    void SetBounds(AnalyticsBounds bounds);
    // Called after every successful Submit/Append (the uploader wakes on it); cheap, no I/O.
    void SetSubmitListener(std::function<void()> listener);

    bool IsOpen() const;
    const std::string& Path() const;

    // "<data directory>/analytics.db".
    static std::string DefaultPath();
    // Prints the events still queued in `dataDirectory` (not yet delivered) as JSON lines, oldest
    // first (nothing when there is no queue). The file is only read: never created, changed,
    // migrated or set aside. False, after an error line, when the queue could not be read.
    static bool ExportJsonLines(const std::string& dataDirectory, std::ostream& out);

private:
    AnalyticsQueue();  // closed; the export opens it for reading only

    struct Impl;
    std::unique_ptr<Impl> _impl;
};

// The JSON line of one event: "id", "at", "install", "session", "version", "platform", then the
// call's own keys (AnalyticsCall::ToJson). Text that is not valid UTF-8 is replaced, not refused.
std::string AnalyticsEventLine(const AnalyticsCall& call, const std::string& id, std::int64_t atMillis,
                               const AnalyticsIdentity& identity);

}  // namespace Platform
