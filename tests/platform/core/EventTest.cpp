/*
 * Checks which listeners an event calls when its list changes between raises or in the middle of
 * one. Listeners append "name:value" to a shared log, so one comparison covers who was called,
 * with what value and in which order. A lambda subscriber lives as long as its Subscription token,
 * while a bound member is removed by passing an equal delegate.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/Event.h"

using namespace Platform;

namespace {
struct Listener {
    std::vector<std::string>* log;
    std::string name;
    void Heard(int v) { log->push_back(name + ":" + std::to_string(v)); }
};
}  // namespace

TEST(Event, RaisesInSubscriptionOrderAndChangesDuringRaiseCountFromNextRaise) {
    Event<void(int)> e;
    std::vector<std::string> log;
    Listener a{&log, "a"}, b{&log, "b"};
    auto late = Delegate<void(int)>::Bind<&Listener::Heard>(b);
    Subscription adder = e.Subscribe([&](int v) {
        log.push_back("adder:" + std::to_string(v));
        // Only the value 1 subscribes b, so the second raise finds it in the list once and does
        // not add it again.
        if (v == 1) e.Subscribe(late);
    });
    e.Subscribe(Delegate<void(int)>::Bind<&Listener::Heard>(a));
    e.Raise(1);
    EXPECT_EQ(log, (std::vector<std::string>{"adder:1", "a:1"}));
    log.clear();
    e.Raise(2);
    EXPECT_EQ(log, (std::vector<std::string>{"adder:2", "a:2", "b:2"}));
}

TEST(Event, RemovalDuringRaiseStillCallsTheSnapshot) {
    Event<void(int)> e;
    std::vector<std::string> log;
    Listener a{&log, "a"};
    auto da = Delegate<void(int)>::Bind<&Listener::Heard>(a);
    // This subscriber comes first and takes a out before a's turn, so "a:1" can only come from the
    // list as it stood when the raise began.
    Subscription remover = e.Subscribe([&](int) { e.Unsubscribe(da); });
    e.Subscribe(da);
    e.Raise(1);
    e.Raise(2);
    EXPECT_EQ(log, (std::vector<std::string>{"a:1"}));
}

TEST(Event, UnsubscribingABoundMemberRemovesExactlyThatOne) {
    Event<void(int)> e;
    std::vector<std::string> log;
    Listener a{&log, "a"}, b{&log, "b"};
    e += Delegate<void(int)>::Bind<&Listener::Heard>(a);
    e += Delegate<void(int)>::Bind<&Listener::Heard>(b);
    EXPECT_TRUE(e.Unsubscribe(Delegate<void(int)>::Bind<&Listener::Heard>(a)));  // a fresh delegate, same binding
    EXPECT_FALSE(e.Unsubscribe(Delegate<void(int)>::Bind<&Listener::Heard>(a)));
    e.Raise(5);
    EXPECT_EQ(log, (std::vector<std::string>{"b:5"}));
}

TEST(Event, NoSubscribersMeansNoListAndTokensUnsubscribe) {
    Event<void(int)> e;
    EXPECT_FALSE(e.HasSubscribers());
    int calls = 0;
    {
        Subscription s = e.Subscribe([&](int) { ++calls; });
        EXPECT_TRUE(e.HasSubscribers());
        e.Raise(0);
    }
    // The token has left its scope, so this raise reaches nobody and the count stays at 1.
    e.Raise(0);
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(e.HasSubscribers());
}
