#pragma once
// A pointer event trigger: an ordered list of entries, each an event kind and the handlers that
// run when the UI's event system delivers that kind of event to this object.
//
// Entries set up in a scene and entries added by code live in the same list; several entries may
// have the same kind, and each one's handlers run in list order when that kind is delivered.
#include <glm/vec2.hpp>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Delegate.h"

namespace Platform {

enum class EventTriggerType {
    PointerEnter = 0,
    PointerExit = 1,
    PointerDown = 2,
    PointerUp = 3,
    PointerClick = 4,
    Drag = 5,
    Drop = 6,
    Scroll = 7,
    UpdateSelected = 8,
    Select = 9,
    Deselect = 10,
    Move = 11,
    InitializePotentialDrag = 12,
    BeginDrag = 13,
    EndDrag = 14,
    Submit = 15,
    Cancel = 16
};

// What a handler learns about the event: where the pointer is and where it went down, in screen
// pixels (origin bottom-left).
struct PointerEventData {
    glm::vec2 position{0.0f};
    glm::vec2 pressPosition{0.0f};
    glm::vec2 delta{0.0f};
    int pointerId = 0;
    bool used = false;  // a handler may mark the event as consumed
};

using EventTriggerHandler = Delegate<void(PointerEventData&)>;

class EventTrigger : public Component {
public:
    struct Entry {
        EventTriggerType eventID = EventTriggerType::PointerClick;
        std::vector<EventTriggerHandler> callback;
    };

    std::vector<Entry> triggers;

    // Runs the handlers of every entry of that kind, entries and handlers in list order.
    void Deliver(EventTriggerType type, PointerEventData& data);
};

}  // namespace Platform
