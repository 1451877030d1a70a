/*
 * Steps a World through frames with Tick and checks what a frame promises: the order of hooks,
 * when a new component joins, when a destroyed one leaves, how time is scaled and clamped, and
 * what a copied hierarchy carries over. Recorder components append "label.Hook" to a shared
 * journal, so one comparison checks both which hooks ran and their order across components. Tests
 * clear the journal between steps to look only at what came after. Creating, enabling or
 * activating between ticks writes to the journal at once, without waiting for a Tick.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/core/World.h"

using namespace Platform;

namespace {

// Writes every hook it gets into a shared journal, tagged with its own label.
struct Recorder : Component {
    std::vector<std::string>* journal = nullptr;
    std::string label;
    Recorder(std::vector<std::string>* j, std::string l) : journal(j), label(std::move(l)) {}
    // A subclass that overrides a hook must call Recorder's version too, or that hook goes missing
    // from the journal.
    void Note(const char* hook) { journal->push_back(label + "." + hook); }
    void Created() override { Note("Created"); }
    void Enabled() override { Note("Enabled"); }
    void Disabled() override { Note("Disabled"); }
    void FirstFrame() override { Note("FirstFrame"); }
    void FrameStep() override { Note("FrameStep"); }
    void LateFrameStep() override { Note("LateFrameStep"); }
};

// Never finishes by itself. It writes one line when started and one more each time a frame resumes
// it, so the journal shows where in the frame routines run.
Routine NoteEachFrame(std::vector<std::string>* journal) {
    for (;;) {
        journal->push_back("routine");
        co_await NextFrame{};
    }
}

}  // namespace

TEST(Frame, OrderOfOneFrame_FrameStepThenRoutinesThenLateFrameStep) {
    World world;
    std::vector<std::string> j;
    auto& a = world.CreateObject("A").AddComponent<Recorder>(&j, "a");
    world.CreateObject("B").AddComponent<Recorder>(&j, "b");
    a.StartRoutine(NoteEachFrame(&j));
    // No Tick has run yet: adding a component calls Created and Enabled on the spot, and
    // StartRoutine runs the routine up to its first co_await before it returns.
    EXPECT_EQ(j, (std::vector<std::string>{"a.Created", "a.Enabled", "b.Created", "b.Enabled", "routine"}));
    j.clear();
    world.Tick(0.016f);
    // Each phase finishes for all components before the next begins. The routine belongs to a, yet
    // it resumes only after b's FrameStep too.
    EXPECT_EQ(j, (std::vector<std::string>{"a.FirstFrame", "b.FirstFrame", "a.FrameStep", "b.FrameStep", "routine",
                                           "a.LateFrameStep", "b.LateFrameStep"}));
}

TEST(Frame, SceneCreatedHooksAllRunBeforeAnyEnabledOrFirstFrame) {
    World world;
    std::vector<std::string> j;
    // The builder does not run here but inside the next Tick, at its end, which is why the journal
    // is still empty until then.
    world.ReplaceScenesAtEndOfFrame("Level", [&](World& w, Scene&) {
        auto& root = w.CreateObject("Root");
        root.AddComponent<Recorder>(&j, "root");
        w.CreateObject("Child", &root.GetTransform()).AddComponent<Recorder>(&j, "child");
    });
    world.Tick(0.016f);
    // Unlike components added one by one outside a scene load, which get Created and Enabled
    // together, those built with a scene are all created first. A component's Enabled hook can
    // therefore count on every other one in the scene having had its Created.
    EXPECT_EQ(j, (std::vector<std::string>{"root.Created", "child.Created", "root.Enabled", "child.Enabled"}));
    EXPECT_EQ(world.ActiveScene().name, "Level");
    j.clear();
    // The scene arrived at the end of the previous tick, after that frame's first-frame phase, so
    // FirstFrame comes only now.
    world.Tick(0.016f);
    EXPECT_EQ(j.front(), "root.FirstFrame");
}

TEST(Frame, ComponentAddedDuringFrameWaitsForNextFrameFirstFrame) {
    World world;
    std::vector<std::string> j;
    struct Spawner : Component {
        std::vector<std::string>* j;
        explicit Spawner(std::vector<std::string>* journal) : j(journal) {}
        void FrameStep() override {
            // The frame count is 1 during the first Tick, so exactly one object is spawned and the
            // second tick's journal holds nothing but that object's hooks.
            if (Time().frameCount == 1) GetWorld().CreateObject("New").AddComponent<Recorder>(j, "new");
        }
    };
    world.CreateObject("S").AddComponent<Spawner>(&j);
    world.Tick(0.016f);
    EXPECT_EQ(j, (std::vector<std::string>{"new.Created", "new.Enabled"}));  // no late step before its first frame
    j.clear();
    world.Tick(0.016f);
    EXPECT_EQ(j, (std::vector<std::string>{"new.FirstFrame", "new.FrameStep", "new.LateFrameStep"}));
}

// Components on inactive objects wait for their first frame, in creation order, for as many
// frames as it takes; one activated by a first-frame hook later in the same list gets it that
// frame, one earlier in the list the next; components added by a first-frame hook come after the
// waiting ones, and a waiting one destroyed never gets it.
TEST(Frame, WaitingFirstFramesKeepTheirOrderBeforeThoseAddedByAFirstFrameHook) {
    World world;
    std::vector<std::string> j;
    struct Waker : Recorder {
        std::vector<Object*> wake;
        using Recorder::Recorder;
        void FirstFrame() override {
            // Noted before anything is woken, so the waker's own entry comes ahead of whatever its
            // changes cause.
            Recorder::FirstFrame();
            for (Object* o : wake) o->SetActive(true);
            GetWorld().CreateObject("Added").AddComponent<Recorder>(journal, "added");
        }
    };
    Object& early = world.CreateObject("Early");
    early.AddComponent<Recorder>(&j, "early");
    Object& trigger = world.CreateObject("Trigger");
    Waker& waker = trigger.AddComponent<Waker>(&j, "waker");
    Object& late = world.CreateObject("Late");
    late.AddComponent<Recorder>(&j, "late");
    Object& doomed = world.CreateObject("Doomed");
    doomed.AddComponent<Recorder>(&j, "doomed");
    Object& last = world.CreateObject("Last");
    last.AddComponent<Recorder>(&j, "last");
    // Switched off before the first tick, so each of the five components is still owed its first
    // frame.
    for (Object* o : {&early, &trigger, &late, &doomed, &last}) o->SetActive(false);
    for (int i = 0; i < 3; ++i) world.Tick(0.016f);  // nothing active: all wait
    j.clear();
    waker.wake = {&early, &late};
    trigger.SetActive(true);
    // Destroyed while still inactive and waiting; its label must not turn up among the first
    // frames below.
    world.Destroy(doomed);
    world.Tick(0.016f);  // waker's first frame wakes early (before it: next frame) and late (after it: now)
    world.Tick(0.016f);
    last.SetActive(true);
    world.Tick(0.016f);
    std::vector<std::string> firsts;
    // Waking objects also writes Enabled entries and the later ticks write steps; only the order
    // of first frames matters here.
    for (const std::string& e : j)
        if (e.find(".FirstFrame") != std::string::npos) firsts.push_back(e);
    // The first tick after the wake gives waker and late. The second gives early, which was
    // waiting already, and then added, which joined during the first. The third gives last.
    EXPECT_EQ(firsts, (std::vector<std::string>{"waker.FirstFrame", "late.FirstFrame", "early.FirstFrame",
                                                "added.FirstFrame", "last.FirstFrame"}));
}

// A waiting component gets its first frame on the first frame that begins after whatever lets
// it run, however many quiet frames it waited through before, and however that came about.
TEST(Frame, AWaitingComponentGetsItsFirstFrameTheFrameAfterItMayRunWhateverWokeIt) {
    struct Poker : Component {
        std::function<void()> inFrameStep, inLateFrameStep;
        void FrameStep() override {
            // The exchange empties the member before the call, so the action runs in one frame
            // only, even though this hook comes again every frame.
            if (inFrameStep) std::exchange(inFrameStep, nullptr)();
        }
        void LateFrameStep() override {
            if (inLateFrameStep) std::exchange(inLateFrameStep, nullptr)();
        }
    };
    // One row for each way of waking a sleeper. The setup puts it to sleep and hands back the
    // action that wakes it, so the loop below can run that action between frames or from inside a
    // hook.
    struct Way {
        const char* name;
        // Sets the sleeper up to wait; returns what wakes it, called between frames or from a hook.
        std::function<std::function<void()>(World&, Object& sleeper, Recorder&)> setUp;
        int from;  // 0: between frames, 1: the poker's frame step, 2: its late frame step
    };
    // Switches off the component itself and leaves its object active. Two rows share it and differ
    // only in when the wake happens.
    const auto switchedOff = [](World&, Object&, Recorder& r) {
        r.SetEnabled(false);
        // Capturing the reference parameter by reference binds to the component itself, so the
        // closure stays valid after this lambda returns, for as long as the world keeps the
        // component.
        return std::function<void()>([&r] { r.SetEnabled(true); });
    };
    const Way ways[] = {
        {"parent activated", [](World&, Object& s, Recorder&) {
             // Only the parent is switched off. The sleeper's own flag stays on, so its wake comes
             // entirely from a change further up the hierarchy.
             Object& parent = s.GetTransform().Parent()->GetObject();
             parent.SetActive(false);
             return std::function<void()>([&parent] { parent.SetActive(true); });
         }, 0},
        {"enabled", switchedOff, 0},
        {"moved under an active parent", [](World& w, Object& s, Recorder&) {
             Object& off = w.CreateObject("Off");
             off.SetActive(false);
             s.GetTransform().SetParent(&off.GetTransform(), false);
             // A null parent puts the sleeper at the root, away from the inactive object that kept
             // it silent. Nothing is activated or enabled in this case; only the place in the
             // hierarchy changes.
             return std::function<void()>([&s] { s.GetTransform().SetParent(nullptr, false); });
         }, 0},
        {"activated by a frame step", [](World&, Object& s, Recorder&) {
             s.SetActive(false);
             return std::function<void()>([&s] { s.SetActive(true); });
         }, 1},
        {"enabled by a late frame step", switchedOff, 2},
    };
    for (const Way& way : ways) {
        SCOPED_TRACE(way.name);
        // Each way gets a fresh world, so no waiting component or hook left from one row can
        // affect the next.
        World world;
        std::vector<std::string> j;
        Poker& poker = world.CreateObject("Poker").AddComponent<Poker>();
        Object& parent = world.CreateObject("Parent");
        Object& sleeper = world.CreateObject("Sleeper", &parent.GetTransform());
        Recorder& r = sleeper.AddComponent<Recorder>(&j, "s");
        std::function<void()> wake = way.setUp(world, sleeper, r);
        // Four quiet frames in which the sleeper may not run, so the wake below must work long
        // after the component was added.
        for (int i = 0; i < 4; ++i) world.Tick(0.016f);
        // A component that arrives and is taken in the meantime must not hide the change to come.
        world.CreateObject("Other").AddComponent<Recorder>(&j, "other");
        world.Tick(0.016f);
        j.clear();
        if (way.from == 0) wake();
        if (way.from == 1) poker.inFrameStep = wake;
        if (way.from == 2) poker.inLateFrameStep = wake;
        // A wake between frames comes before this tick's first-frame phase. One made by the
        // poker's step or late step comes after it, so the sleeper has to wait for the tick that
        // follows.
        world.Tick(0.016f);
        const bool wokeBetweenFrames = way.from == 0;
        const auto has = [&j](const char* e) { return std::find(j.begin(), j.end(), e) != j.end(); };
        EXPECT_EQ(has("s.FirstFrame"), wokeBetweenFrames);
        if (!wokeBetweenFrames) {
            // Cleared so that the checks below see only the second tick.
            j.clear();
            world.Tick(0.016f);
            EXPECT_TRUE(has("s.FirstFrame"));
        }
        // The first frame brings the first step with it: in both branches the journal covers just
        // the tick in which FirstFrame ran.
        EXPECT_TRUE(has("s.FrameStep"));
    }
}

TEST(Frame, DestroyTakesEffectAtEndOfFrame) {
    World world;
    std::vector<std::string> j;
    auto& victim = world.CreateObject("Victim");
    victim.AddComponent<Recorder>(&j, "v");
    Ref<Object> ref(victim);
    struct Killer : Component {
        Ref<Object> target;
        bool aliveDuringFrame = false;
        void FrameStep() override {
            if (target.Alive()) {
                GetWorld().Destroy(*target);
                // Read right after the call to Destroy: the target still counts as alive for the
                // rest of the frame.
                aliveDuringFrame = target.Alive();
            }
        }
    };
    auto& killer = world.CreateObject("K").AddComponent<Killer>();
    killer.target = ref;
    world.Tick(0.016f);
    EXPECT_TRUE(killer.aliveDuringFrame);
    EXPECT_FALSE(ref.Alive());
    // Disabled is the very last entry, after the victim's own late step, so the removal follows
    // all the hooks of the frame.
    EXPECT_EQ(j.back(), "v.Disabled");
    EXPECT_EQ(world.FindObject("Victim"), nullptr);
    // Asking a dead reference with Alive gives false, while Get throws. Code that can meet a
    // destroyed target has to ask first.
    EXPECT_THROW(ref.Get(), MissingReference);
}

// A level holds many components that never step; the ones that do keep stepping in creation
// order as others come and go, and a destroyed one is never stepped again.
TEST(Frame, StepHooksFollowComponentsThatComeAndGoAmongSilentOnes) {
    World world;
    std::vector<std::string> j;
    struct Silent : Component {};
    // Collects the steps noted since the last call and empties the journal, so each comparison
    // below covers only the ticks made in between.
    auto frameSteps = [&] {
        std::vector<std::string> steps;
        for (const auto& line : j)
            if (line.ends_with(".FrameStep") || line.ends_with(".LateFrameStep")) steps.push_back(line);
        j.clear();
        return steps;
    };
    world.CreateObject("Q1").AddComponent<Silent>();
    Object& a = world.CreateObject("A");
    a.AddComponent<Recorder>(&j, "a");
    world.CreateObject("Q2").AddComponent<Silent>();
    Object& b = world.CreateObject("B");
    b.AddComponent<Recorder>(&j, "b");
    world.Tick(0.016f);
    world.Tick(0.016f);  // the silent ones have shown their hooks empty by now
    EXPECT_EQ(frameSteps(), (std::vector<std::string>{"a.FrameStep", "b.FrameStep", "a.LateFrameStep",
                                                      "b.LateFrameStep", "a.FrameStep", "b.FrameStep",
                                                      "a.LateFrameStep", "b.LateFrameStep"}));
    world.CreateObject("Q3").AddComponent<Silent>();
    world.CreateObject("C").AddComponent<Recorder>(&j, "c");
    world.Destroy(a);
    world.Tick(0.016f);  // c steps from its first frame; a still steps: it goes at the frame's end
    EXPECT_EQ(frameSteps(), (std::vector<std::string>{"a.FrameStep", "b.FrameStep", "c.FrameStep", "a.LateFrameStep",
                                                      "b.LateFrameStep", "c.LateFrameStep"}));
    world.Tick(0.016f);
    EXPECT_EQ(frameSteps(),
              (std::vector<std::string>{"b.FrameStep", "c.FrameStep", "b.LateFrameStep", "c.LateFrameStep"}));
    world.Destroy(b);
    world.Tick(0.016f);
    // Drops the tick in which b was destroyed, since b still stepped in it. Only the next tick
    // shows that b is gone.
    j.clear();
    world.Tick(0.016f);
    EXPECT_EQ(frameSteps(), (std::vector<std::string>{"c.FrameStep", "c.LateFrameStep"}));
}

// What is destroyed is announced (Disabled) in creation order, and so is what those hooks
// destroy: a component later in creation order within the same walk, an earlier one after it.
// What went is gone from every query; what a component's own destroy left keeps stepping.
TEST(Frame, DestroyAnnouncesInCreationOrderAndLeavesOnlyWhatStays) {
    World world;
    std::vector<std::string> j;
    struct Chain : Recorder {
        using Recorder::Recorder;
        std::vector<Component*> alsoDestroy;
        void Disabled() override {
            // Noted before the others are destroyed, so m stands ahead of them in the journal.
            Recorder::Disabled();
            for (Component* c : alsoDestroy) GetWorld().Destroy(*c);
        }
    };
    world.CreateObject("First").AddComponent<Recorder>(&j, "first");  // the world's first component stays
    Object& early = world.CreateObject("E");
    early.SetTag("Foe");
    auto& e = early.AddComponent<Recorder>(&j, "e");
    auto& m = world.CreateObject("M").AddComponent<Chain>(&j, "m");
    auto& l = world.CreateObject("L").AddComponent<Recorder>(&j, "l");
    // One target on each side of m in creation order: e was created before it, l after it.
    m.alsoDestroy = {&e, &l};
    Object& keeper = world.CreateObject("K");
    auto& k1 = keeper.AddComponent<Recorder>(&j, "k1");
    auto& k2 = keeper.AddComponent<Recorder>(&j, "k2");
    Object& parent = world.CreateObject("P");
    parent.SetTag("Foe");
    world.CreateObject("C", &parent.GetTransform()).AddComponent<Recorder>(&j, "c");
    world.Tick(0.016f);
    j.clear();

    // Destroyed in the reverse of creation order on purpose, so that the expected list cannot be
    // mistaken for the order of these calls.
    world.Destroy(parent);
    world.Destroy(k1);
    world.Destroy(m);
    world.Tick(0.016f);
    std::vector<std::string> announced;
    for (const auto& line : j)
        if (line.ends_with(".Disabled")) announced.push_back(line);
    // The walk in creation order meets m, then l, which m's hook has just added, then k1 and c. By
    // then it is past e, so e follows in another round.
    EXPECT_EQ(announced, (std::vector<std::string>{"m.Disabled", "l.Disabled", "k1.Disabled", "c.Disabled", "e.Disabled"}));

    std::vector<std::string> left;
    for (Recorder* r : world.FindAll<Recorder>(true)) left.push_back(r->label);
    EXPECT_EQ(left, (std::vector<std::string>{"first", "k2"}));
    EXPECT_EQ(keeper.GetComponent<Recorder>(), &k2);
    // Only the component e was destroyed, so its object keeps its tag and is still found. P went
    // as a whole and took its tag along.
    EXPECT_EQ(world.FindObjectsWithTag("Foe"), (std::vector<Object*>{&early}));
    EXPECT_EQ(world.FindObject("C"), nullptr);
    // Of seven objects, only P and its child C are gone. Destroying a component leaves its object
    // in the world, even with no recorder left on it.
    EXPECT_EQ(world.Objects().size(), 5u);  // First, E, M, L, K
    j.clear();
    world.Tick(0.016f);
    // No FirstFrame here: both had theirs in the tick before the destruction, and losing a sibling
    // component does not start k2 over.
    EXPECT_EQ(j, (std::vector<std::string>{"first.FrameStep", "k2.FrameStep", "first.LateFrameStep", "k2.LateFrameStep"}));
}

TEST(Frame, DelayedDestroyCountsScaledTime) {
    World world;
    Ref<Object> ref(world.CreateObject("Later"));
    world.Destroy(*ref, 0.05f);
    world.Tick(0.02f);
    world.Tick(0.02f);
    // Two ticks make 0.04 seconds, short of the 0.05 asked for. The third brings it to 0.06 and
    // the object goes.
    EXPECT_TRUE(ref.Alive());
    world.Tick(0.02f);
    EXPECT_FALSE(ref.Alive());
}

TEST(Frame, DeactivatingParentDisablesChildrenAndStopsTheirHooks) {
    World world;
    std::vector<std::string> j;
    auto& parent = world.CreateObject("P");
    world.CreateObject("C", &parent.GetTransform()).AddComponent<Recorder>(&j, "c");
    world.Tick(0.016f);
    j.clear();
    parent.SetActive(false);
    world.Tick(0.016f);
    // Disabled comes from SetActive itself. The tick after it adds nothing, neither a step nor a
    // late step.
    EXPECT_EQ(j, (std::vector<std::string>{"c.Disabled"}));
    j.clear();
    parent.SetActive(true);
    // Enabled again at once, without a Tick, and without a second Created.
    EXPECT_EQ(j, (std::vector<std::string>{"c.Enabled"}));
}

TEST(Frame, SurvivorsStayWhenTheSceneIsReplaced) {
    World world;
    auto& keeper = world.CreateObject("Keeper");
    world.CreateObject("KeeperChild", &keeper.GetTransform());
    // Only the parent is marked; its child must come through the scene change with it.
    world.MarkSurvive(keeper);
    Ref<Object> gone(world.CreateObject("Gone"));
    world.ReplaceScenesAtEndOfFrame("Next", [](World& w, Scene&) { w.CreateObject("Fresh"); });
    world.Tick(0.016f);
    EXPECT_FALSE(gone.Alive());
    EXPECT_NE(world.FindObject("Keeper"), nullptr);
    EXPECT_NE(world.FindObject("KeeperChild"), nullptr);
    EXPECT_NE(world.FindObject("Fresh"), nullptr);
}

TEST(Frame, TimeScalesAndClampsDelta) {
    World world;
    world.SetTimeScale(0.5f);
    world.Tick(0.02f);
    // A step of 0.02 at half speed gives 0.01 of scaled time, while the unscaled delta keeps the
    // full 0.02.
    EXPECT_FLOAT_EQ(world.Time().deltaTime, 0.01f);
    EXPECT_FLOAT_EQ(world.Time().unscaledDeltaTime, 0.02f);
    world.SetTimeScale(0.0f);
    // The unscaled delta is cut to the maximum, but the realtime clock takes the whole hitch: 0.02
    // + 5.0 = 5.02. At scale zero the scaled delta is 0 however long the frame was.
    world.Tick(5.0f);  // a long hitch
    EXPECT_FLOAT_EQ(world.Time().unscaledDeltaTime, world.Time().maximumDeltaTime);
    EXPECT_FLOAT_EQ(world.Time().deltaTime, 0.0f);
    EXPECT_NEAR(world.Time().realtimeSinceStartup, 5.02, 1e-6);
}

TEST(Frame, MissingReferenceStopsTheHookAndLogsOncePerComponentAndHook) {
    World world;
    LogCapture log;
    struct Careless : Component {
        Ref<Object> target;  // never assigned, as a level designer may leave it
        int reached = 0;
        void FrameStep() override {
            // Using the unassigned reference throws, which leaves the hook here, so the counter
            // below is never raised.
            target->SetName("x");
            ++reached;
        }
        void LateFrameStep() override { target->SetName("y"); }
    };
    auto& c = world.CreateObject("Careless").AddComponent<Careless>();
    std::vector<std::string> j;
    world.CreateObject("Other").AddComponent<Recorder>(&j, "o");
    // Three frames with two failing hooks make six failures, but only two log entries: one for
    // FrameStep and one for LateFrameStep.
    for (int i = 0; i < 3; ++i) world.Tick(0.016f);
    EXPECT_EQ(c.reached, 0);
    EXPECT_EQ(std::count(j.begin(), j.end(), "o.FrameStep"), 3);  // the game goes on
    auto errors = log.Errors();
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_NE(errors[0].find("MissingReference in Careless.FrameStep on 'Careless'"), std::string::npos);
    EXPECT_NE(errors[1].find("Careless.LateFrameStep"), std::string::npos);
}

TEST(Frame, InstantiateCopiesHierarchyWithClonableComponents) {
    World world;
    struct Counter : Component {
        int value = 0;
        // The copy constructor carries the value over, so the 7 set on the template must show up
        // in the copy.
        std::unique_ptr<Component> Clone() const override { return std::make_unique<Counter>(*this); }
    };
    auto& tpl = world.CreateObject("Coin");
    tpl.SetTag("Coin");
    tpl.GetTransform().SetLocalPosition({1, 2, 3});
    tpl.AddComponent<Counter>().value = 7;
    auto& child = world.CreateObject("Shine", &tpl.GetTransform());
    // Only the child is switched off, so the copy has to take over each object's own active flag
    // and not just that of the root.
    child.SetActive(false);
    auto& copy = world.Instantiate(tpl);
    EXPECT_NE(&copy, &tpl);
    EXPECT_EQ(copy.Tag(), "Coin");
    EXPECT_EQ(copy.GetTransform().LocalPosition(), glm::vec3(1, 2, 3));
    ASSERT_NE(copy.GetComponent<Counter>(), nullptr);
    EXPECT_EQ(copy.GetComponent<Counter>()->value, 7);
    ASSERT_EQ(copy.GetTransform().ChildCount(), 1u);
    EXPECT_FALSE(copy.GetTransform().Child(0)->GetObject().ActiveSelf());
}
