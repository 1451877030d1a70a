/*
 * Collects callbacks in one process-wide list and, for a given moment, calls the pending ones in
 * sorted order. Entries stay in the list after running and are told apart by their done flag.
 */
#include "platform/core/Startup.h"

#include <algorithm>
#include <vector>

#include "platform/core/Log.h"

namespace Platform {
namespace {
struct Entry {
    StartupMoment moment;
    std::string name;
    std::function<void()> run;
    int order;
    size_t sequence;
    bool done = false;
};
struct State {
    std::vector<Entry> entries;
    bool ran[3] = {false, false, false};
    size_t sequence = 0;
};
// Built on first use, so static initialisers elsewhere can register in whatever order they run.
State& S() {
    static State s;
    return s;
}
}  // namespace

void Startup::Register(StartupMoment moment, std::string name, std::function<void()> run, int order) {
    S().entries.push_back(Entry{moment, std::move(name), std::move(run), order, S().sequence++});
}

void Startup::Run(StartupMoment moment) {
    // These point into entries, so callbacks must not add to or reset the list.
    std::vector<Entry*> due;
    for (auto& e : S().entries)
        if (e.moment == moment && !e.done) due.push_back(&e);
    std::stable_sort(due.begin(), due.end(), [](const Entry* a, const Entry* b) {
        return a->order != b->order ? a->order < b->order : a->sequence < b->sequence;
    });
    S().ran[static_cast<int>(moment)] = true;
    for (Entry* e : due) {
        // Set before the call, so an entry that throws is not run again.
        e->done = true;
        e->run();
    }
}

bool Startup::HasRun(StartupMoment moment) { return S().ran[static_cast<int>(moment)]; }

void Startup::Reset() { S() = State{}; }

}  // namespace Platform
