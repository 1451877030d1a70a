#include <gtest/gtest.h>

#include <functional>
#include <thread>
#include <utility>
#include <vector>

#include "platform/core/Object.h"
#include "platform/core/World.h"

using namespace Platform;

namespace {

// Components whose Component part does not start the object: a cast must move the pointer, and
// a remembered cast that kept the wrong offset (or none) lands inside the wrong bytes.
struct Padding {
    virtual ~Padding() = default;
    long words[5] = {1, 2, 3, 4, 5};
};
struct Shape : Component {
    int sides = 0;
};
struct Box final : Padding, Shape {
    Box() { sides = 4; }
};
struct Ball final : Shape {
    Ball() { sides = 1; }
};
struct Sound : Component {};

// Many distinct types, more than the remembered casts have places for, so that their entries
// replace each other while the answers must stay the same.
template <int N>
struct Kind : Component {
    int id = N;
};

template <int... N>
void AddKinds(Object& o, std::integer_sequence<int, N...>) {
    (o.AddComponent<Kind<N>>(), ...);
}

// One object with a shape of each kind and a sound.
struct ThreeKinds {
    World world;
    Object& o = world.CreateObject("O");
    Box& box = o.AddComponent<Box>();
    Ball& ball = o.AddComponent<Ball>();
    Sound& sound = o.AddComponent<Sound>();
};

}  // namespace

TEST(ComponentCast, AgreesWithDynamicCastForEveryPairOfTypesColdAndWarm) {
    ThreeKinds k;
    auto& [world, o, box, ball, sound] = k;
    std::vector<Component*> all = {&box, &ball, &sound, &o.GetTransform()};
    ASSERT_NE(static_cast<void*>(&box), static_cast<void*>(static_cast<Component*>(&box)));
    for (int round = 0; round < 3; ++round) {
        for (Component* c : all) {
            SCOPED_TRACE(c->TypeName() + " round " + std::to_string(round));
            EXPECT_EQ(ComponentCast<Shape>(c), dynamic_cast<Shape*>(c));
            EXPECT_EQ(ComponentCast<Box>(c), dynamic_cast<Box*>(c));
            EXPECT_EQ(ComponentCast<Ball>(c), dynamic_cast<Ball*>(c));
            EXPECT_EQ(ComponentCast<Sound>(c), dynamic_cast<Sound*>(c));
            EXPECT_EQ(ComponentCast<const Shape>(c), dynamic_cast<const Shape*>(c));
            EXPECT_EQ(ComponentCast<Component>(c), c);
        }
    }
    EXPECT_EQ(ComponentCast<Shape>(nullptr), nullptr);
    // Through the object: the base type finds the first shape, each final type its own.
    EXPECT_EQ(o.GetComponent<Shape>(), static_cast<Shape*>(&box));
    EXPECT_EQ(o.GetComponent<Box>()->sides, 4);
    EXPECT_EQ(o.GetComponent<Ball>()->sides, 1);
    EXPECT_EQ(o.GetComponents<Shape>(), (std::vector<Shape*>{&box, &ball}));
}

TEST(ComponentCast, ManyTypesSharingPlacesStillGetTheirOwnAnswers) {
    World world;
    Object& o = world.CreateObject("O");
    AddKinds(o, std::make_integer_sequence<int, 40>{});
    // Ask in an order that keeps evicting: every kind, then the same backwards, twice.
    for (int pass = 0; pass < 2; ++pass) {
        int found = 0;
        for (auto& c : o.Components()) {
            if (auto* k = ComponentCast<Kind<7>>(c.get())) {
                EXPECT_EQ(k->id, 7);
                ++found;
            }
            if (auto* k = ComponentCast<Kind<31>>(c.get())) {
                EXPECT_EQ(k->id, 31);
                ++found;
            }
        }
        EXPECT_EQ(found, 2);
        EXPECT_EQ(o.GetComponent<Kind<0>>()->id, 0);
        EXPECT_EQ(o.GetComponent<Kind<39>>()->id, 39);
        EXPECT_EQ(o.GetComponent<Kind<17>>()->id, 17);
        EXPECT_EQ(o.GetComponents<Kind<23>>().size(), 1u);
        EXPECT_EQ(o.GetComponent<Shape>(), nullptr);
    }
    // The world's type index takes the same casts.
    EXPECT_EQ(world.FindAll<Kind<5>>().size(), 1u);
    EXPECT_EQ(world.FindAll<Kind<5>>().front()->id, 5);
    EXPECT_TRUE(world.FindAll<Shape>().empty());
}

TEST(ComponentCast, ThreadsCastingTheSameTypesAtOnceEachGetRightAnswers) {
    ThreeKinds k;
    auto& [world, o, box, ball, sound] = k;
    auto work = [&](int* wrong) {
        for (int i = 0; i < 20000; ++i) {
            Component* c = i % 3 == 0 ? static_cast<Component*>(&box)
                           : i % 3 == 1 ? static_cast<Component*>(&ball)
                                        : static_cast<Component*>(&sound);
            if (ComponentCast<Shape>(c) != dynamic_cast<Shape*>(c)) ++*wrong;
            if (ComponentCast<Box>(c) != dynamic_cast<Box*>(c)) ++*wrong;
        }
    };
    int wrong[4] = {};
    std::vector<std::thread> threads;
    for (int t = 0; t < 3; ++t) threads.emplace_back(work, &wrong[t]);
    work(&wrong[3]);
    for (auto& t : threads) t.join();
    for (int w : wrong) EXPECT_EQ(w, 0);
}

// A thread's tables go with it; a cast from one of its last destructors, after they are gone,
// still answers (and touches nothing freed).
TEST(ComponentCast, ACastFromAThreadsLastDestructorsStillAnswers) {
    ThreeKinds k;
    Shape* seen = nullptr;
    struct AtThreadEnd {
        std::function<void()> f;
        ~AtThreadEnd() {
            if (f) f();
        }
    };
    std::thread([&] {
        thread_local AtThreadEnd last;  // made before the thread's first cast: destroyed after its tables
        last.f = [&] { seen = ComponentCast<Shape>(&k.box); };
        EXPECT_EQ(ComponentCast<Shape>(&k.ball), static_cast<Shape*>(&k.ball));
        EXPECT_EQ(ComponentCast<Shape>(&k.box), static_cast<Shape*>(&k.box));
    }).join();
    EXPECT_EQ(seen, static_cast<Shape*>(&k.box));
}

TEST(ComponentCast, WorldTypeIndexesFollowComponentsAsTheyComeAndGo) {
    World world;
    Object& a = world.CreateObject("A");
    Box& box = a.AddComponent<Box>();
    // Asked for before and after the components they find exist, base and final types mixed.
    EXPECT_EQ(world.FindAll<Shape>(), (std::vector<Shape*>{&box}));
    EXPECT_TRUE(world.FindAll<Ball>().empty());
    Object& b = world.CreateObject("B");
    Ball& ball = b.AddComponent<Ball>();
    Box& box2 = b.AddComponent<Box>();
    for (int round = 0; round < 2; ++round) {
        EXPECT_EQ(world.FindAll<Shape>(), (std::vector<Shape*>{&box, &ball, &box2}));
        EXPECT_EQ(world.FindAll<Box>(), (std::vector<Box*>{&box, &box2}));
        EXPECT_EQ(world.FindFirst<Ball>(), &ball);
        EXPECT_EQ(world.FindAll<Sound>().size(), 0u);
    }
    world.Destroy(box);
    world.Tick(0.016f);
    EXPECT_EQ(world.FindAll<Shape>(), (std::vector<Shape*>{&ball, &box2}));
    EXPECT_EQ(world.FindFirst<Box>(), &box2);
    world.Destroy(b);
    world.Tick(0.016f);
    EXPECT_TRUE(world.FindAll<Shape>().empty());
    EXPECT_EQ(world.FindFirst<Ball>(), nullptr);
}

// Root
// ├── Left (inactive)  Ball
// │   └── Deep          Box
// └── Right             Box, Ball(destroyed)
//     └── Tip           Ball
TEST(ComponentCast, FirstInChildrenIsTheFirstOfTheDepthFirstList) {
    World world;
    Object& root = world.CreateObject("Root");
    Object& left = world.CreateObject("Left", &root.GetTransform());
    Object& deep = world.CreateObject("Deep", &left.GetTransform());
    Object& right = world.CreateObject("Right", &root.GetTransform());
    Object& tip = world.CreateObject("Tip", &right.GetTransform());
    Ball& leftBall = left.AddComponent<Ball>();
    Box& deepBox = deep.AddComponent<Box>();
    Box& rightBox = right.AddComponent<Box>();
    Ball& gone = right.AddComponent<Ball>();
    Ball& tipBall = tip.AddComponent<Ball>();
    left.SetActive(false);
    world.Destroy(gone);  // pending until the end of the frame: already not found

    struct Case {
        const Object* from;
        bool includeInactive;
        Shape* shape;
        Ball* ball;
        Box* box;
    };
    const Case cases[] = {
        {&root, false, &rightBox, &tipBall, &rightBox},
        {&root, true, &leftBall, &leftBall, &deepBox},
        {&left, false, nullptr, nullptr, nullptr},
        {&left, true, &leftBall, &leftBall, &deepBox},
        {&right, false, &rightBox, &tipBall, &rightBox},
        {&tip, false, &tipBall, &tipBall, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.from->Name() + (c.includeInactive ? " with inactive" : ""));
        EXPECT_EQ(c.from->GetComponentInChildren<Shape>(c.includeInactive), c.shape);
        EXPECT_EQ(c.from->GetComponentInChildren<Ball>(c.includeInactive), c.ball);
        EXPECT_EQ(c.from->GetComponentInChildren<Box>(c.includeInactive), c.box);
        auto all = c.from->GetComponentsInChildren<Shape>(c.includeInactive);
        EXPECT_EQ(all.empty() ? nullptr : all.front(), c.shape);
    }
}
