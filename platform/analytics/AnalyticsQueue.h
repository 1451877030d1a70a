#pragma once
// The durable queue of analytics calls in "analytics.db" (SQLite), which a network transport
// drains. Every call is appended with its order and UTC time and is on disk when Submit returns.
//
// A database that cannot be opened or is corrupt is moved aside to
// "<path>.corrupt-<UTC time>" (never deleted) and a new queue is started, with one error line.
// When no file can be made at all, calls are dropped after one error line: analytics never
// stops the game.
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
    struct Impl;
    std::unique_ptr<Impl> _impl;
};

}  // namespace Platform
