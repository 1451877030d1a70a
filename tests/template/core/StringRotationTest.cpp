// The persistent string rotation: every string once per order, orders rebuilt from the stored
// seed after a restart, and the stored position healing itself.
#include <algorithm>
#include <regex>
#include <set>
#include <stdexcept>
#include <vector>

#include "template/RandomStringGenerator.h"
#include "template/StringContainer.h"
#include "tests/template/core/GameFixture.h"

namespace Tarnwell::Template::Tests {
namespace {

using Platform::Prefs;

class StringRotationTest : public GameFixture {
protected:
    // Kept as a fixture member because a generator works on the caller's list and not on a copy,
    // so the list has to outlive it.
    const std::vector<std::string> _three{"red", "green", "blue"};

    // Each draw also moves the position stored in Prefs, so consecutive calls continue the same
    // order.
    std::vector<std::string> Draw(RandomStringGenerator& generator, int count) {
        std::vector<std::string> out;
        for (int i = 0; i < count; ++i) out.push_back(generator.GetRandom());
        return out;
    }
    // Takes its argument by value, so the drawn order itself is left untouched.
    std::vector<std::string> Sorted(std::vector<std::string> v) {
        std::sort(v.begin(), v.end());
        return v;
    }
};

TEST_F(StringRotationTest, EveryStringOncePerOrderThenANewOrderFromANewSeed) {
    RandomStringGenerator generator(_three, "colours");
    ASSERT_TRUE(Prefs::HasKey("colours_SEED"));
    // Construction stores a seed but no position; the index key appears only once something has
    // been drawn.
    EXPECT_FALSE(Prefs::HasKey("colours_IDX"));
    const int32_t firstSeed = Prefs::GetInt("colours_SEED");

    const auto first = Draw(generator, 2);
    EXPECT_EQ(Prefs::GetInt("colours_IDX"), 2);
    EXPECT_EQ(Prefs::GetInt("colours_SEED"), firstSeed);
    const auto third = Draw(generator, 1);
    // The third draw wraps the index, (2 + 1) mod 3 = 0, and stores the next seed in the same
    // call. The change of order thus happens at the end of the old one, not at the start of the
    // next.
    EXPECT_EQ(Prefs::GetInt("colours_IDX"), 0);
    const int32_t secondSeed = Prefs::GetInt("colours_SEED");
    EXPECT_NE(secondSeed, firstSeed);
    EXPECT_GE(secondSeed, 0);  // drawn from the previous order's generator: never negative

    std::vector<std::string> order = first;
    order.push_back(third[0]);
    EXPECT_EQ(Sorted(order), Sorted(_three));
    EXPECT_EQ(Sorted(Draw(generator, 3)), Sorted(_three));
}

TEST_F(StringRotationTest, ARestartRebuildsTheSameOrdersFromTheStoredSeed) {
    // One run without a restart...
    Prefs::SetInt("a_SEED", 20261223);
    RandomStringGenerator straight(_three, "a");
    // Seven draws from three strings cover two full orders and the first place of a third, so two
    // changes of seed are included.
    const auto expected = Draw(straight, 7);

    // ...and the same seed with restarts after the first call and inside the second order.
    Prefs::SetInt("b_SEED", 20261223);
    std::vector<std::string> restarted;
    {
        // The inner scope ends the generator's life, which plays the part of a restart: only the
        // seed and index in Prefs carry over.
        RandomStringGenerator before(_three, "b");
        restarted.push_back(before.GetRandom());
    }
    EXPECT_EQ(Prefs::GetInt("b_IDX"), 1);
    {
        RandomStringGenerator after(_three, "b");
        // Resumes at index 1: two draws finish the first order and the third opens the second.
        for (auto& s : Draw(after, 3)) restarted.push_back(s);
    }
    {
        RandomStringGenerator again(_three, "b");
        // Two draws finish the second order and one opens the third, making 1 + 3 + 3 = 7, as in
        // the straight run.
        for (auto& s : Draw(again, 3)) restarted.push_back(s);
    }
    EXPECT_EQ(restarted, expected);
}

TEST_F(StringRotationTest, TwoGeneratorsWithOneKeyShareTheirPosition) {
    RandomStringGenerator first(_three, "shared");
    RandomStringGenerator second(_three, "shared");
    // A braced list is evaluated from left to right, so the calls really alternate. Each generator
    // has to read the shared index on every call; a private counter would repeat a string.
    std::vector<std::string> order{first.GetRandom(), second.GetRandom(), first.GetRandom()};
    EXPECT_EQ(Sorted(order), Sorted(_three));
}

TEST_F(StringRotationTest, ASingleStringIsAlwaysServedAndEachCallDrawsANewSeed) {
    const std::vector<std::string> one{"only"};
    RandomStringGenerator generator(one, "solo");
    std::set<int32_t> seeds{Prefs::GetInt("solo_SEED")};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(generator.GetRandom(), "only");
        EXPECT_EQ(Prefs::GetInt("solo_IDX"), 0);
        seeds.insert(Prefs::GetInt("solo_SEED"));
    }
    // With one string every call completes an order and draws a seed. Only more than one distinct
    // value is asked for, since random draws may repeat.
    EXPECT_GT(seeds.size(), 1u);
}

TEST_F(StringRotationTest, EmptyListOrKeyIsRefused) {
    const std::vector<std::string> none;
    EXPECT_THROW(RandomStringGenerator(none, "k"), std::invalid_argument);
    EXPECT_THROW(RandomStringGenerator(_three, ""), std::invalid_argument);
    // The list is refused before anything is stored, so a failed construction leaves no seed
    // behind.
    EXPECT_FALSE(Prefs::HasKey("k_SEED"));
}

TEST_F(StringRotationTest, APositionOutsideTheOrderFailsOnceAndTheNextCallServesAgain) {
    std::vector<std::string> list{"a", "b", "c"};
    RandomStringGenerator generator(list, "shrink");

    Prefs::SetInt("shrink_IDX", 5);  // past the order itself
    EXPECT_THROW(generator.GetRandom(), std::out_of_range);
    // The index moves on even though the call throws. Were it left at 5, every later call would
    // fail in the same way.
    EXPECT_EQ(Prefs::GetInt("shrink_IDX"), 0);  // (5 + 1) mod 3
    EXPECT_NO_THROW(generator.GetRandom());

    // The list got shorter since the order was built: the place that names "c" fails.
    list.pop_back();
    // The order still names three places although the list now has two strings. Index 2 belonged
    // to "c", so the place holding it is looked up, wherever the shuffle put it.
    const auto& order = generator.Indices();
    const auto place = static_cast<int32_t>(std::find(order.begin(), order.end(), 2) - order.begin());
    Prefs::SetInt("shrink_IDX", place);
    EXPECT_THROW(generator.GetRandom(), std::out_of_range);
    // The wrap uses the list's present length, 2, not the order's 3: from place 2 the index
    // becomes 3 mod 2 = 1.
    EXPECT_EQ(Prefs::GetInt("shrink_IDX"), (place + 1) % 2);

    list.clear();  // no next position at all: back to the start instead of dividing by zero
    EXPECT_THROW(generator.GetRandom(), std::out_of_range);
    EXPECT_EQ(Prefs::GetInt("shrink_IDX"), 0);
}

TEST_F(StringRotationTest, StringContainerMakesOneGeneratorForItsListAndKey) {
    auto container = Platform::Resources::Load<StringContainer>("Greetings");
    ASSERT_NE(container, nullptr);
    EXPECT_EQ(container->Strings().size(), 3u);
    RandomStringGenerator& generator = container->RandomStringGenerator();
    EXPECT_EQ(&container->RandomStringGenerator(), &generator);
    EXPECT_EQ(generator.Key(), "greetings-list");
    // Address equality shows that the generator refers to the container's own list, so it must not
    // be used after the container is gone.
    EXPECT_EQ(&generator.Strings(), &container->Strings());
    EXPECT_TRUE(Prefs::HasKey("greetings-list_SEED"));

    StringContainer fresh;
    fresh.Reset();
    // The id is read through the JSON writer; the pattern below wants lowercase hex digits in
    // groups of 8, 4, 4, 4 and 12.
    const std::string id = Platform::Json::Write(fresh)["_id"];
    EXPECT_TRUE(
        std::regex_match(id, std::regex("[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}")))
        << id;
}

}  // namespace
}  // namespace Tarnwell::Template::Tests
