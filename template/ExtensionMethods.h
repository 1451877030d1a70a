#pragma once
// The template's small toolbox: rich-text colour, pointer event trigger listeners, layer-mask
// tests, and shuffles and picks from lists.
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include <glm/vec4.hpp>

#include "platform/core/LayerMask.h"
#include "platform/core/Random.h"
#include "platform/ui/EventTrigger.h"

namespace Tarnwell::Template {

class ExtensionMethods {
public:
    ExtensionMethods() = delete;

    // "<color=#RRGGBBAA>" + str + "</color>", channels as upper-case hex, 0 → 00, 1 → FF.
    static std::string WithColor(std::string_view str, const glm::vec4& color);

    // Adds to the first entry of that kind, or appends a new entry when there is none.
    static void AddListener(Platform::EventTrigger& trigger, Platform::EventTriggerType triggerType,
                            const Platform::EventTriggerHandler& action);
    // Removes from the first entry of that kind only; entries are never removed.
    static void RemoveListener(Platform::EventTrigger& trigger, Platform::EventTriggerType triggerType,
                               const Platform::EventTriggerHandler& action);
    // Empties the entry list, the entries set up in the scene included.
    static void RemoveAllListeners(Platform::EventTrigger& trigger);

    // Whether the mask holds the layer, for layers 0 to 30. Layer 31 (the sign bit) and layers
    // outside the mask give false.
    static bool Contains(Platform::LayerMask layerMask, int layer);
    static Platform::LayerMask Inverse(Platform::LayerMask layerMask);

    // In place: while n > 1, k = rand.Next(n), n = n - 1, swap(list[k], list[n]). Exactly
    // count - 1 draws with the bounds count, count - 1, ..., 2, so a stored seed rebuilds the
    // same order.
    template <class List>
    static void Shuffle(List& list, Platform::Random& rand) {
        auto n = static_cast<int32_t>(list.size());
        while (n > 1) {
            int32_t k = rand.Next(n);
            --n;
            using std::swap;
            swap(list[static_cast<size_t>(k)], list[static_cast<size_t>(n)]);
        }
    }
    template <class List>
    static void Shuffle(List& list) {
        Shuffle(list, Rnd());
    }

    // One element picked with the shared generator; std::out_of_range for an empty list.
    template <class List>
    static auto& GetRandom(List& list) {
        auto k = static_cast<size_t>(Rnd().Next(static_cast<int32_t>(list.size())));
        return list.at(k);
    }

private:
    // One generator for the whole process, seeded from the system's entropy on first use.
    static Platform::Random& Rnd();
};

}  // namespace Tarnwell::Template
