// The extension utilities: rich-text colour, trigger listeners, layer masks, shuffles and picks.
#include <numeric>
#include <stdexcept>
#include <vector>

#include <gtest/gtest.h>

#include "platform/core/World.h"
#include "template/ExtensionMethods.h"

namespace Tarnwell::Template::Tests {
namespace {

using Platform::EventTrigger;
using Platform::EventTriggerHandler;
using Platform::EventTriggerType;
using Platform::LayerMask;
using Platform::PointerEventData;
using Platform::Random;

// Each channel becomes two hex digits, alpha last. The 0.5 case fixes the rounding: 0.5 * 255 is
// 127.5, which must come out as 80 hex, or 128.
TEST(ExtensionMethodsTest, WithColorWrapsTextInAnRgbaTag) {
    const std::vector<std::pair<glm::vec4, std::string>> cases = {
        {{1, 0, 0, 1}, "<color=#FF0000FF>Started</color>"},
        {{0, 0, 0, 0}, "<color=#00000000>Started</color>"},
        {{0, 1, 0.5f, 1}, "<color=#00FF80FF>Started</color>"},
        {{2, -1, 1, 1}, "<color=#FF00FFFF>Started</color>"},  // channels outside 0 to 1 are clamped
    };
    for (const auto& [colour, expected] : cases)
        EXPECT_EQ(ExtensionMethods::WithColor("Started", colour), expected);
}

// The exact draws matter as well as the resulting order, because code sharing the generator would
// see different numbers after one draw more or less.
TEST(ExtensionMethodsTest, ShuffleDrawsCountMinusOneTimesWithFallingBounds) {
    for (int count : {0, 1, 2, 3, 8}) {
        std::vector<int> list(static_cast<size_t>(count));
        std::iota(list.begin(), list.end(), 0);
        Random used(1234);
        ExtensionMethods::Shuffle(list, used);

        // A twin generator plays the documented draws: k = Next(n), then swap k with n - 1.
        Random twin(1234);
        std::vector<int> expected(static_cast<size_t>(count));
        std::iota(expected.begin(), expected.end(), 0);
        // For count 3 this swaps index Next(3) with index 2, then index Next(2) with index 1.
        // Counts 0 and 1 skip the loop and draw nothing.
        for (int n = count; n > 1; --n)
            std::swap(expected[static_cast<size_t>(twin.Next(n))], expected[static_cast<size_t>(n - 1)]);
        EXPECT_EQ(list, expected) << count;
        // Both generators began with the same seed, so their next values agree when both have made
        // equally many draws.
        EXPECT_EQ(used.Next(), twin.Next()) << count;  // no draw more, no draw less
    }
}

// Two separate generators are needed here, since a second shuffle from the same one would continue
// its sequence. The seed is negative to cover that range too.
TEST(ExtensionMethodsTest, ShuffleIsTheSameForTheSameSeed) {
    std::vector<std::string> a{"a", "b", "c", "d", "e"}, b = a;
    Random first(-77), second(-77);
    ExtensionMethods::Shuffle(a, first);
    ExtensionMethods::Shuffle(b, second);
    EXPECT_EQ(a, b);
}

// The picks are random, so the loop checks only that each one belongs to the list, not how evenly
// they are spread.
TEST(ExtensionMethodsTest, GetRandomPicksFromTheListAndFailsOnAnEmptyOne) {
    std::vector<int> list{4, 5, 6};
    for (int i = 0; i < 20; ++i)
        EXPECT_NE(std::find(list.begin(), list.end(), ExtensionMethods::GetRandom(list)), list.end());
    std::vector<int> empty;
    EXPECT_THROW(ExtensionMethods::GetRandom(empty), std::out_of_range);
}

// Layer n is bit n of the mask, so 1 << 5 holds layer 5 and neither neighbour.
TEST(ExtensionMethodsTest, LayerMaskContainsAndInverse) {
    const LayerMask five{1 << 5};
    EXPECT_TRUE(ExtensionMethods::Contains(five, 5));
    EXPECT_FALSE(ExtensionMethods::Contains(five, 4));
    EXPECT_FALSE(ExtensionMethods::Contains(five, 6));
    const LayerMask all = ExtensionMethods::Inverse(LayerMask{0});
    EXPECT_EQ(all.value, ~0);
    EXPECT_TRUE(ExtensionMethods::Contains(all, 30));
    EXPECT_FALSE(ExtensionMethods::Contains(all, 31));  // the sign bit never counts
    EXPECT_FALSE(ExtensionMethods::Contains(all, 32));
    EXPECT_FALSE(ExtensionMethods::Contains(all, -1));
    // Inverting twice must give back the same bits, including for the two extremes: 0 becomes -1
    // and returns to 0.
    for (int32_t value : {0, 1 << 5, 0x0F0F0F0F, -1})
        EXPECT_EQ(ExtensionMethods::Inverse(ExtensionMethods::Inverse(LayerMask{value})).value, value);
}

// A listener target that counts its calls. Two instances give two distinct listeners from the same
// method.
struct Clicks {
    int count = 0;
    void Add(PointerEventData&) { ++count; }
};

TEST(ExtensionMethodsTest, TriggerListenersGoToTheFirstEntryOfTheirKind) {
    Platform::World world;
    auto& trigger = world.CreateObject("Button").AddComponent<EventTrigger>();
    Clicks clicks, downs;
    const auto click = EventTriggerHandler::Bind<&Clicks::Add>(clicks);
    const auto down = EventTriggerHandler::Bind<&Clicks::Add>(downs);

    // The first call creates the PointerClick entry. The second joins that entry, and the same
    // listener is then held twice instead of being merged.
    ExtensionMethods::AddListener(trigger, EventTriggerType::PointerClick, click);
    ASSERT_EQ(trigger.triggers.size(), 1u);
    ExtensionMethods::AddListener(trigger, EventTriggerType::PointerClick, click);
    ASSERT_EQ(trigger.triggers.size(), 1u);
    EXPECT_EQ(trigger.triggers[0].callback.size(), 2u);

    // A second entry of the same kind (as a scene may hold) is never touched.
    trigger.triggers.push_back({EventTriggerType::PointerDown, {down}});
    // Entries 1 and 2 now share a kind and hold one listener each, pushed directly because
    // AddListener would have reused the first.
    trigger.triggers.push_back({EventTriggerType::PointerDown, {down}});
    // Entry 1 goes from one listener to two, then back to one and to none, while entry 2 keeps its
    // own. A search that went past the first match would show up in entry 2.
    ExtensionMethods::AddListener(trigger, EventTriggerType::PointerDown, down);
    ExtensionMethods::RemoveListener(trigger, EventTriggerType::PointerDown, down);
    ExtensionMethods::RemoveListener(trigger, EventTriggerType::PointerDown, down);
    ASSERT_EQ(trigger.triggers.size(), 3u);
    EXPECT_TRUE(trigger.triggers[1].callback.empty());  // emptied, but the entry stays
    EXPECT_EQ(trigger.triggers[2].callback.size(), 1u);

    // The listener was added twice and one call removes one of them, so the delivery below reaches
    // it exactly once.
    ExtensionMethods::RemoveListener(trigger, EventTriggerType::PointerClick, click);
    PointerEventData data;
    trigger.Deliver(EventTriggerType::PointerClick, data);
    EXPECT_EQ(clicks.count, 1);
    ExtensionMethods::RemoveListener(trigger, EventTriggerType::Drag,
                                     click);  // no such entry: nothing happens
    EXPECT_EQ(trigger.triggers.size(), 3u);

    // Unlike RemoveListener, which leaves an emptied entry in place, this drops the entries
    // themselves.
    ExtensionMethods::RemoveAllListeners(trigger);
    EXPECT_TRUE(trigger.triggers.empty());
}

}  // namespace
}  // namespace Tarnwell::Template::Tests
