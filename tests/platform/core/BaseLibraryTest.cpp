/*
 * Exercises the core helpers: random numbers, GUIDs, transforms, startup callbacks, progress
 * reports, stopwatch and tag lookup. Startup registrations are shared by the whole process, so
 * their test clears them before and after itself. Progress reports and object destruction take
 * effect through World::Tick, so those tests tick the world before checking the outcome.
 */
#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <thread>

#include "platform/core/Guid.h"
#include "platform/core/MathUtil.h"
#include "platform/core/Object.h"
#include "platform/core/Progress.h"
#include "platform/core/Stopwatch.h"
#include "platform/core/Random.h"
#include "platform/core/Startup.h"
#include "platform/core/Transform.h"
#include "platform/core/World.h"

using namespace Platform;

TEST(Random, SameSeedSameSequenceAndBoundsHold) {
    // The extremes are included because INT32_MIN has no positive counterpart in 32 bits, so a
    // seed cannot simply be negated.
    for (int32_t seed : {0, 1, -1, 42, INT32_MIN, INT32_MAX}) {
        Random a(seed), b(seed);
        for (int i = 0; i < 200; ++i) {
            int32_t x = a.Next(10);
            EXPECT_EQ(x, b.Next(10));
            EXPECT_GE(x, 0);
            EXPECT_LT(x, 10);
            EXPECT_GE(a.Next(), 0);
            // b draws here too, with its value unused, to stay in step with a; otherwise the next
            // round would compare different places in the sequence.
            b.Next();
        }
    }
    Random r(7);
    // A bound of zero is allowed and gives 0; only a negative one throws.
    EXPECT_EQ(r.Next(0), 0);
    EXPECT_THROW(r.Next(-1), std::out_of_range);
}

TEST(Random, KnownSequenceForSeedZero) {
    // Pinned values of the subtractive generator: a change here breaks every stored shuffle.
    Random r(0);
    EXPECT_EQ(r.Next(), 1559595546);
    EXPECT_EQ(r.Next(), 1755192844);
    EXPECT_EQ(r.Next(), 1649316166);
}

TEST(Guid, TextFormRoundTripsAndHashIsStable) {
    std::set<std::string> seen;
    for (int i = 0; i < 50; ++i) {
        Guid g = Guid::NewGuid();
        std::string s = g.ToString();
        ASSERT_EQ(s.size(), 36u);
        EXPECT_EQ(s[8], '-');
        // Index 14 is the first digit of the third group (8 digits, dash, 4 digits, dash), where a
        // random GUID carries its version, 4.
        EXPECT_EQ(s[14], '4');
        EXPECT_EQ(Guid::Parse(s), g);
        seen.insert(s);
    }
    EXPECT_EQ(seen.size(), 50u);
    auto fixed = Guid::Parse("00000001-0000-0000-0000-000000000002");
    ASSERT_TRUE(fixed);
    // Bytes in text order, read as little-endian words: 0x01000000 ^ 0x02000000.
    EXPECT_EQ(fixed->HashCode(), (1 << 24) ^ (2 << 24));
    EXPECT_FALSE(Guid::Parse("not-a-guid"));
}

TEST(Transform, EulerOrderAndParentChain) {
    glm::quat q = Math::EulerToQuat({90, 0, 0});
    glm::vec3 f = q * glm::vec3(0, 0, 1);
    EXPECT_NEAR(f.y, -1.0f, 1e-5f);  // pitch 90 turns +Z forward down (left-handed)
    for (glm::vec3 e : {glm::vec3(10, 20, 30), glm::vec3(350, 90.5f, 5), glm::vec3(0, 180, 0)}) {
        glm::quat back = Math::EulerToQuat(Math::QuatToEuler(Math::EulerToQuat(e)));
        // The angles may come back in another form, such as -10 for 350, so rotations are compared
        // instead. A quaternion and its negative are the same rotation, hence the absolute value
        // of the dot product.
        EXPECT_NEAR(std::abs(glm::dot(back, Math::EulerToQuat(e))), 1.0f, 1e-4f);
    }
    World world;
    auto& parent = world.CreateObject("P");
    auto& child = world.CreateObject("C", &parent.GetTransform());
    parent.GetTransform().SetLocalPosition({0, 0, 10});
    parent.GetTransform().SetLocalEulerAngles({0, 90, 0});
    child.GetTransform().SetLocalPosition({0, 0, 1});
    // The parent's yaw of 90 turns the child's local +Z to world +X, so the child stands at (0, 0,
    // 10) + (1, 0, 0) = (1, 0, 10).
    glm::vec3 p = child.GetTransform().Position();
    EXPECT_NEAR(p.x, 1.0f, 1e-5f);
    EXPECT_NEAR(p.z, 10.0f, 1e-5f);
    // With true the world position is kept: x stays 1, where the old local position would have
    // given 0.
    child.GetTransform().SetParent(nullptr, true);
    EXPECT_NEAR(child.GetTransform().Position().x, 1.0f, 1e-5f);
}

TEST(Startup, MomentsRunInOrderAndOrderFieldWins) {
    Startup::Reset();
    std::vector<std::string> ran;
    Startup::Register(StartupMoment::BeforeAnyScene, "late", [&] { ran.push_back("late"); });
    // Registered second but run first, because -100 sorts before the default order.
    Startup::Register(StartupMoment::BeforeAnyScene, "first", [&] { ran.push_back("first"); }, -100);
    Startup::Run(StartupMoment::BeforeAnyScene);
    // A moment runs its callbacks once, so this second run adds nothing to the list.
    Startup::Run(StartupMoment::BeforeAnyScene);
    EXPECT_EQ(ran, (std::vector<std::string>{"first", "late"}));
    // The callbacks hold references to the local list, so they must not stay registered after the
    // test returns.
    Startup::Reset();
}

TEST(Progress, ReportsFromAWorkerReachSubscribersOnTheMainThreadAtTheEndOfTheFrame) {
    World world;
    Progress<int> progress(world);
    std::vector<int> heard;
    std::thread::id heardOn;
    Subscription s = progress.ProgressChanged().Subscribe([&](int v) {
        heard.push_back(v);
        heardOn = std::this_thread::get_id();
    });
    std::thread worker([&] {
        for (int v : {10, 50, 90}) progress.Report(v);
    });
    // After the join all three reports have been made, so an empty list below means they are
    // queued, not merely late.
    worker.join();
    EXPECT_TRUE(heard.empty());  // nothing is delivered off the frame
    world.Tick(0.016f);
    EXPECT_EQ(heard, (std::vector<int>{10, 50, 90}));
    EXPECT_EQ(heardOn, std::this_thread::get_id());
}

TEST(Stopwatch, AccumulatesOnlyWhileRunning) {
    Stopwatch w;
    EXPECT_EQ(w.Elapsed().count(), 0);
    w.Start();
    w.Stop();
    auto first = w.Elapsed();
    auto again = w.Elapsed();
    EXPECT_EQ(first, again);  // stopped: frozen
    w.Start();
    w.Stop();
    // Not strictly greater: a start and stop back to back may measure no time at all.
    EXPECT_GE(w.Elapsed(), first);
    w.Reset();
    EXPECT_EQ(w.Elapsed().count(), 0);
}

// Lookups by tag go through the world's index: it must follow every way an object gains, loses
// or changes its tag, and keep creation order whatever order the tags were given in.
TEST(FindObjectsWithTag, FollowsTagsChangesAndDestroysInCreationOrder) {
    World world;
    Object& a = world.CreateObject("a");
    Object& b = world.CreateObject("b");
    Object& c = world.CreateObject("c");
    Object& d = world.CreateObject("d");
    // Joins the one-letter names in lookup order, so one string comparison checks both which
    // objects are found and their order.
    auto names = [&](std::string_view tag) {
        std::string out;
        for (Object* o : world.FindObjectsWithTag(tag)) out += o->Name();
        return out;
    };
    EXPECT_EQ(names("Untagged"), "abcd");
    // Tagged out of creation order: the lookup still lists them as they were made.
    c.SetTag("Enemy");
    a.SetTag("Enemy");
    d.SetTag("Enemy");
    // The changes build on each other, so a row's expected strings depend on all rows above it.
    // For example, b vanishes from both lookups while inactive, then returns ahead of d's removal
    // as "ab", in its old place and with its tag kept.
    struct Step {
        const char* what;
        std::function<void()> change;
        const char* enemies;
        const char* untagged;
    } steps[] = {
        {"tagged c, a, d", [] {}, "acd", "b"},
        {"b tagged too", [&] { b.SetTag("Enemy"); }, "abcd", ""},
        {"the same tag again changes nothing", [&] { c.SetTag("Enemy"); }, "abcd", ""},
        {"c retagged", [&] { c.SetTag("Player"); }, "abd", ""},
        {"b inactive", [&] { b.SetActive(false); }, "ad", ""},
        {"b active again, d untagged", [&] { b.SetActive(true), d.SetTag("Untagged"); }, "ab", "d"},
        {"a destroyed, at the end of the frame", [&] { world.Destroy(a), world.Tick(1.0f / 60); }, "b", "d"},
    };
    for (const Step& s : steps) {
        s.change();
        EXPECT_EQ(names("Enemy"), s.enemies) << s.what;
        EXPECT_EQ(names("Untagged"), s.untagged) << s.what;
    }
    EXPECT_EQ(names("Player"), "c");
    EXPECT_EQ(names("Nobody"), "");
    // Made after the others, so it is listed last; a is gone and c is now a Player, which leaves
    // "be".
    Object& e = world.CreateObject("e");
    e.SetTag("Enemy");
    EXPECT_EQ(names("Enemy"), "be");
}
