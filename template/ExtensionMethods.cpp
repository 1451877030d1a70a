/*
 * Stateless helpers, apart from one generator shared by the whole process, which serves the
 * shuffles and picks that are given none of their own. Adding and removing a listener both look up
 * the entry through the same front-to-back search, so they agree on which entry they change. The
 * layer tests work directly on the mask's bits.
 */
#include "template/ExtensionMethods.h"

#include <algorithm>
#include <cmath>

namespace Tarnwell::Template {

using Platform::EventTrigger;

std::string ExtensionMethods::WithColor(std::string_view str, const glm::vec4& color) {
    static constexpr char Digits[] = "0123456789ABCDEF";
    std::string out = "<color=#";
    for (int i = 0; i < 4; ++i) {
        // The clamp keeps the byte within 0 to 255, so both digit lookups stay inside the table.
        // For example, 0.5 gives 127.5, rounds to 128 and prints as 80.
        const float channel = std::clamp(color[i], 0.0f, 1.0f);
        const auto byte = static_cast<unsigned>(std::lround(channel * 255.0f));
        out += Digits[byte >> 4];
        out += Digits[byte & 0xF];
    }
    out += '>';
    out += str;
    out += "</color>";
    return out;
}

namespace {
// The result points into the trigger's own list, so use it before that list changes.
EventTrigger::Entry* FirstEntry(EventTrigger& trigger, Platform::EventTriggerType type) {
    for (EventTrigger::Entry& entry : trigger.triggers)
        if (entry.eventID == type) return &entry;
    return nullptr;
}
}  // namespace

void ExtensionMethods::AddListener(EventTrigger& trigger, Platform::EventTriggerType triggerType,
                                   const Platform::EventTriggerHandler& action) {
    if (EventTrigger::Entry* entry = FirstEntry(trigger, triggerType)) {
        entry->callback.push_back(action);
        return;
    }
    EventTrigger::Entry entry;
    entry.eventID = triggerType;
    entry.callback.push_back(action);
    trigger.triggers.push_back(std::move(entry));
}

void ExtensionMethods::RemoveListener(EventTrigger& trigger, Platform::EventTriggerType triggerType,
                                      const Platform::EventTriggerHandler& action) {
    EventTrigger::Entry* entry = FirstEntry(trigger, triggerType);
    if (!entry) return;
    // Like a multicast removal: the most recent registration of that handler goes.
    auto& handlers = entry->callback;
    auto it = std::find(handlers.rbegin(), handlers.rend(), action);
    // A reverse iterator's base lies one past its element, hence the extra step: in [A, B, A],
    // removing A erases index 2.
    if (it != handlers.rend()) handlers.erase(std::next(it).base());
}

void ExtensionMethods::RemoveAllListeners(EventTrigger& trigger) {
    trigger.triggers.clear();
}

bool ExtensionMethods::Contains(Platform::LayerMask layerMask, int layer) {
    if (layer < 0 || layer > 31) return false;
    const auto bit = static_cast<int32_t>(1u << layer);
    return (layerMask.value & bit) > 0;
}

Platform::LayerMask ExtensionMethods::Inverse(Platform::LayerMask layerMask) {
    return {~layerMask.value};
}

Platform::Random& ExtensionMethods::Rnd() {
    static Platform::Random rnd;
    return rnd;
}

}  // namespace Tarnwell::Template
