// The playable's analytics queue: the calls of this page view kept in memory, oldest first,
// without SQLite. Nothing outlives the page and nothing leaves it (a playable asks the network
// for nothing; the ad container measures what it needs itself).
#include <deque>

#include "platform/analytics/AnalyticsQueue.h"
#include "platform/io/DataDirectory.h"
#include "platform/io/Files.h"

namespace Platform {

struct AnalyticsQueue::Impl {
    std::string path;
    std::deque<AnalyticsCall> calls;
};

namespace {
// A page view of a playable makes a few dozen calls; a runaway one keeps its latest.
constexpr size_t MaxCalls = 4096;
}  // namespace

AnalyticsQueue::AnalyticsQueue(std::string path) : _impl(std::make_unique<Impl>()) {
    _impl->path = std::move(path);
}

AnalyticsQueue::~AnalyticsQueue() = default;

bool AnalyticsQueue::IsOpen() const { return true; }
const std::string& AnalyticsQueue::Path() const { return _impl->path; }

void AnalyticsQueue::Submit(const AnalyticsCall& call) {
    if (_impl->calls.size() >= MaxCalls) _impl->calls.pop_front();
    _impl->calls.push_back(call);
}

std::vector<AnalyticsCall> AnalyticsQueue::ReadAll() {
    return {_impl->calls.begin(), _impl->calls.end()};
}

std::string AnalyticsQueue::DefaultPath() { return Files::Join(DataDirectory::Get(), "analytics.db"); }

// No queue outlives a page view, so there is never one to export.
bool AnalyticsQueue::ExportJsonLines(const std::string&, std::ostream&) { return true; }

}  // namespace Platform
