#include "platform/ui/EventTrigger.h"

namespace Platform {

void EventTrigger::Deliver(EventTriggerType type, PointerEventData& data) {
    // Handlers may add or remove entries while they run: work on a copy of the list.
    std::vector<Entry> entries = triggers;
    for (auto& entry : entries)
        if (entry.eventID == type)
            for (auto& handler : entry.callback) handler(data);
}

}  // namespace Platform
