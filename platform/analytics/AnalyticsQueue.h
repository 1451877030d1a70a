#pragma once
// The durable queue of analytics calls in "analytics.db" (SQLite), which a network transport
// drains. Every call is appended with its order and UTC time and is on disk when Submit returns.
//
// A database that is damaged (not a database, or failing its integrity check) is moved aside
// to "<path>.corrupt-<UTC time>" (never deleted) and a new queue is started, with one error
// line. One that cannot be opened for another reason (a full disk, permissions, a lock) is left
// as it is and this run's calls are kept in memory, after one error line. A call that finds the
// file busy waits in memory and is written before the next call. Analytics never stops the game.
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "platform/analytics/AnalyticsBackend.h"

namespace Platform {

class AnalyticsQueue final : public AnalyticsBackend {
public:
    explicit AnalyticsQueue(std::string path);
    ~AnalyticsQueue() override;
    AnalyticsQueue(const AnalyticsQueue&) = delete;
    AnalyticsQueue& operator=(const AnalyticsQueue&) = delete;

    void Submit(const AnalyticsCall& call) override;
    // The queued calls, oldest first.
    std::vector<AnalyticsCall> ReadAll();
    bool IsOpen() const;
    const std::string& Path() const;

    // "<data directory>/analytics.db".
    static std::string DefaultPath();
    // Prints the calls queued in `dataDirectory` as JSON lines, oldest first (nothing when there
    // is no queue; the file is not created). False when the queue could not be read.
    static bool ExportJsonLines(const std::string& dataDirectory, std::ostream& out);

private:
    AnalyticsQueue();  // closed; the export opens it for reading only
    int Insert(const AnalyticsCall& call);

    struct Impl;
    std::unique_ptr<Impl> _impl;
};

}  // namespace Platform
