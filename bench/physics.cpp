// Physics: one fixed step of a crowded level, and contact dispatch.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <memory>
#include <vector>

#include "platform/core/Contact.h"
#include "platform/core/Log.h"
#include "platform/core/World.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/CapsuleCollider.h"
#include "platform/physics/CharacterJoint.h"
#include "platform/physics/ContactReporter.h"
#include "platform/physics/HingeJoint.h"
#include "platform/physics/PhysicsSystem.h"
#include "platform/physics/Rigidbody.h"
#include "platform/physics/SphereCollider.h"

using namespace Platform;

namespace {

constexpr int kRagdollLayer = 9;

Rigidbody& Bone(World& world, Object* parent, const char* name, glm::vec3 local, float radius, float length) {
    Object& o = world.CreateObject(name, parent ? &parent->GetTransform() : nullptr);
    o.GetTransform().SetLocalPosition(local);
    o.SetLayer(kRagdollLayer);
    auto& c = o.AddComponent<CapsuleCollider>();
    c.radius = radius;
    c.height = length;
    return o.AddComponent<Rigidbody>();
}

void Joint(Rigidbody& child, Rigidbody& parent, glm::vec3 anchor, bool hinge) {
    if (hinge) {
        auto& j = child.GetObject().AddComponent<HingeJoint>();
        j.connectedBody = parent;
        j.anchor = anchor;
        j.minLimit = -5.0f;
        j.maxLimit = 120.0f;
    } else {
        auto& j = child.GetObject().AddComponent<CharacterJoint>();
        j.connectedBody = parent;
        j.anchor = anchor;
        j.axis = {0, 1, 0};
        j.swingAxis = {1, 0, 0};
    }
}

// Ten bodies: hips, chest, head, two upper arms, two forearms, two thighs, one shin per leg
// would make eleven, so the left leg ends at the knee.
Object& Ragdoll(World& world, glm::vec3 at) {
    Rigidbody& hips = Bone(world, nullptr, "Hips", at, 0.15f, 0.4f);
    hips.GetTransform().SetPosition(at);
    Rigidbody& chest = Bone(world, &hips.GetObject(), "Chest", {0, 0.45f, 0}, 0.17f, 0.5f);
    Rigidbody& head = Bone(world, &chest.GetObject(), "Head", {0, 0.45f, 0}, 0.12f, 0.25f);
    Joint(chest, hips, {0, -0.22f, 0}, false);
    Joint(head, chest, {0, -0.15f, 0}, false);
    for (float side : {-1.0f, 1.0f}) {
        Rigidbody& upper = Bone(world, &chest.GetObject(), "UpperArm", {0.3f * side, 0.1f, 0}, 0.06f, 0.3f);
        Rigidbody& fore = Bone(world, &upper.GetObject(), "Forearm", {0, -0.32f, 0}, 0.05f, 0.3f);
        Joint(upper, chest, {0, 0.15f, 0}, false);
        Joint(fore, upper, {0, 0.15f, 0}, true);
        Rigidbody& thigh = Bone(world, &hips.GetObject(), "Thigh", {0.12f * side, -0.45f, 0}, 0.08f, 0.45f);
        Joint(thigh, hips, {0, 0.22f, 0}, false);
        if (side > 0) {
            Rigidbody& shin = Bone(world, &thigh.GetObject(), "Shin", {0, -0.47f, 0}, 0.07f, 0.45f);
            Joint(shin, thigh, {0, 0.22f, 0}, true);
        }
    }
    return hips.GetObject();
}

void MakeKinematic(Transform& t) {
    if (auto* body = t.GetObject().GetComponent<Rigidbody>()) body->isKinematic = true;
    for (Transform* child : t.Children()) MakeKinematic(*child);
}

struct Level {
    World world;
    PhysicsSystem& physics = PhysicsSystem::Of(world);
    Level(int ragdolls, int trackPieces) {
        physics.SetLayerCollision(kRagdollLayer, kRagdollLayer, false);
        for (int i = 0; i < trackPieces; ++i) {
            Object& piece = world.CreateObject("Track");
            piece.GetTransform().SetPosition({0, -0.25f, i * 2.0f});
            piece.AddComponent<BoxCollider>().size = {6, 0.5f, 2};
        }
        for (int i = 0; i < ragdolls; ++i)
            Ragdoll(world, {(i % 3 - 1) * 1.5f, 1.5f + (i % 4) * 0.4f,
                            4.0f + i * (trackPieces * 2.0f - 8.0f) / ragdolls});
    }
};

// One fixed step while 40 ragdolls fall onto and tumble over the track (the first second of
// their fall, over and over: the scene is rebuilt every 60 steps, outside the timing).
void BM_FixedStep_40Ragdolls_200Track(benchmark::State& state) {
    std::unique_ptr<Level> level;
    int steps = 0;
    for (auto _ : state) {
        if (!level || steps == 60) {
            state.PauseTiming();
            level.reset();
            level = std::make_unique<Level>(40, 200);
            level->physics.FixedStep(level->world);  // builds the bodies and joints
            steps = 0;
            state.ResumeTiming();
        }
        level->physics.FixedStep(level->world);
        ++steps;
    }
    state.counters["bodies"] = 400;
    state.counters["joints"] = static_cast<double>(level->physics.JointCount());
}
BENCHMARK(BM_FixedStep_40Ragdolls_200Track)->Unit(benchmark::kMicrosecond);

class Counter : public Component {
public:
    int contacts = 0;
    void ContactBegan(const Contact& c) override { contacts += static_cast<int>(c.points.size()); }
};

// ContactBegan for 1,000 pairs that started touching in one step, both sides told.
void BM_ContactDispatch_1000NewPairs(benchmark::State& state) {
    World world;
    std::vector<ManifoldContacts> step;
    std::vector<Counter*> counters;
    std::vector<std::unique_ptr<Ref<Object>>> refs;  // what each side reports as touched
    for (uint32_t i = 0; i < 1000; ++i) {
        Object& a = world.CreateObject("Fist");
        a.AddComponent<BoxCollider>();
        counters.push_back(&a.AddComponent<Counter>());
        Object& b = world.CreateObject("Enemy");
        b.AddComponent<BoxCollider>();
        counters.push_back(&b.AddComponent<Counter>());
        ManifoldContacts m;
        m.key = (static_cast<uint64_t>(2 * i + 1) << 32) | (2 * i + 2);
        refs.push_back(std::make_unique<Ref<Object>>(a));
        refs.push_back(std::make_unique<Ref<Object>>(b));
        m.a = {&a, &a, a.GetComponent<BoxCollider>(), refs[refs.size() - 2].get(), glm::vec3(0, 0, 5)};
        m.b = {&b, nullptr, b.GetComponent<BoxCollider>(), refs.back().get(), glm::vec3(0.0f)};
        m.count = 4;
        for (int k = 0; k < 4; ++k) m.points[k] = {{0.475f, k * 0.1f, 0}, {1, 0, 0}, -0.05f};
        step.push_back(m);
    }
    ContactReporter reporter;
    for (auto _ : state) {
        state.PauseTiming();
        reporter.Clear();
        reporter.Manifolds() = step;
        state.ResumeTiming();
        reporter.Report(world);
    }
    benchmark::DoNotOptimize(counters.front()->contacts);
    state.counters["pairs"] = 1000;
}
BENCHMARK(BM_ContactDispatch_1000NewPairs)->Unit(benchmark::kMicrosecond);

// The whole fixed step for 1,000 kinematic pairs that start touching at once (collision
// detection, gathering and dispatch), for comparison with the dispatch alone. Each mover jumps
// 2.2 units, over twice its width: with the argument 1 (the default) each is swept on the way,
// with 0 it only meets what it stands in.
void BM_FixedStep_1000NewKinematicPairs(benchmark::State& state) {
    World world;
    auto& physics = PhysicsSystem::Of(world);
    std::vector<std::pair<Transform*, glm::vec3>> movers;
    for (int i = 0; i < 1000; ++i) {
        glm::vec3 at((i % 40) * 3.0f, 0, (i / 40) * 3.0f);
        Object& fixed = world.CreateObject("Enemy");
        fixed.GetTransform().SetPosition(at);
        fixed.AddComponent<SphereCollider>();
        fixed.AddComponent<Counter>();
        Object& mover = world.CreateObject("Fist");
        mover.GetTransform().SetPosition(at + glm::vec3(0, 2, 0));
        mover.AddComponent<SphereCollider>();
        auto& body = mover.AddComponent<Rigidbody>();
        body.isKinematic = true;
        body.continuousContacts = state.range(0) != 0;
        mover.AddComponent<Counter>();
        movers.push_back({&mover.GetTransform(), at});
    }
    physics.FixedStep(world);
    for (auto _ : state) {
        state.PauseTiming();
        for (auto& [t, at] : movers) t->SetPosition(at + glm::vec3(0, 3, 0));
        physics.FixedStep(world);  // apart
        for (auto& [t, at] : movers) t->SetPosition(at + glm::vec3(0, 0.8f, 0));
        state.ResumeTiming();
        physics.FixedStep(world);  // 1,000 new pairs
    }
    state.counters["touching"] = static_cast<double>(movers.size());
}
BENCHMARK(BM_FixedStep_1000NewKinematicPairs)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// One fixed step of a fist flying 8.3 units a step (a long track's punch) down a 500-unit lane
// of 250 track pieces with a thin box across it every 8 units, there and back; with the
// argument 1 it is swept (the default), with 0 it only meets what it stands in.
void BM_FixedStep_FastFist_500Track(benchmark::State& state) {
    World world;
    auto& physics = PhysicsSystem::Of(world);
    physics.SetGravity({0, 0, 0});
    for (int i = 0; i < 250; ++i) {
        Object& piece = world.CreateObject("Track");
        piece.GetTransform().SetPosition({0, -0.25f, i * 2.0f});
        piece.AddComponent<BoxCollider>().size = {6, 0.5f, 2};
    }
    for (int i = 1; i < 62; ++i) {
        Object& box = world.CreateObject("Glass");
        box.GetTransform().SetPosition({0, 1.1f, i * 8.0f + 0.5f});
        box.AddComponent<BoxCollider>().size = {2, 2.2f, 0.2f};
        box.AddComponent<Counter>();
    }
    Object& fist = world.CreateObject("Fist");
    fist.GetTransform().SetPosition({0.4f, 1.2f, 0});
    fist.AddComponent<SphereCollider>().radius = 0.75f;
    auto& body = fist.AddComponent<Rigidbody>();
    body.isKinematic = true;
    body.continuousContacts = state.range(0) != 0;
    auto& counter = fist.AddComponent<Counter>();
    physics.FixedStep(world);
    float z = 0.0f, step = 8.3f;
    for (auto _ : state) {
        state.PauseTiming();
        if (z + step > 495.0f || z + step < 0.0f) step = -step;
        z += step;
        fist.GetTransform().SetPosition({0.4f, 1.2f, z});
        state.ResumeTiming();
        physics.FixedStep(world);
    }
    state.counters["points/step"] =
        benchmark::Counter(static_cast<double>(counter.contacts), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_FixedStep_FastFist_500Track)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// A level's physics with only its near part, and the same level made longer: `ahead` standing
// enemies (kinematic ragdolls) beyond the wake radius in front of the player, and as many felled
// ones asleep out of sight behind. The near part is the same in both: the player and its fist,
// four enemies being posed every step, track under all of it.
struct LongTrack {
    World world;
    PhysicsSystem& physics = PhysicsSystem::Of(world);
    Object& player = world.CreateObject("Player");
    Object& fist = world.CreateObject("Fist");
    Object& eye = world.CreateObject("Camera");
    std::vector<Transform*> posed;

    // `felled` more enemies lie behind the player within the wake radius, out of sight: asleep in
    // Bullet's world, as a level keeps most of the enemies it has felled.
    explicit LongTrack(int ahead, int felled = 0) {
        physics.SetLayerCollision(kRagdollLayer, kRagdollLayer, false);
        const float behind = -300.0f - ahead * 8.0f, end = 300.0f + ahead * 8.0f;
        for (float z = behind; z < end; z += 2.0f) {
            Object& piece = world.CreateObject("Track");
            piece.GetTransform().SetPosition({0, -0.25f, z});
            piece.AddComponent<BoxCollider>().size = {6, 0.5f, 2};
        }
        fist.GetTransform().SetPosition({0.5f, 1.2f, 1.0f});
        fist.AddComponent<SphereCollider>().radius = 0.3f;
        fist.AddComponent<Rigidbody>().isKinematic = true;
        eye.GetTransform().SetPosition({0, 5, -8});
        const auto standing = [&](glm::vec3 at) {
            Transform& hips = Ragdoll(world, at).GetTransform();
            MakeKinematic(hips);
            return &hips;
        };
        for (int i = 0; i < 4; ++i) posed.push_back(standing({(i % 2) * 2.0f - 1.0f, 1.5f, 6.0f + i * 4.0f}));
        for (int i = 0; i < ahead; ++i) standing({(i % 3 - 1) * 1.5f, 1.5f, 260.0f + i * 8.0f});
        for (int i = 0; i < ahead; ++i) Ragdoll(world, {(i % 3 - 1) * 1.5f, 0.3f, -260.0f - i * 8.0f});
        for (int i = 0; i < felled; ++i) Ragdoll(world, {(i % 3 - 1) * 1.5f, 0.3f, -30.0f - i * 4.0f});
        physics.SetWakeFoci({&player.GetTransform(), &fist.GetTransform()}, 200.0f);
        physics.SetSleepOutOfSight(&eye.GetTransform(), 0.6f, 200.0f, 10.0f);
        for (int i = 0; i < 240; ++i) Step();  // the felled ones settle and leave the world
    }
    void Step() {
        const float t = static_cast<float>(physics.FixedStepCount()) * kStep;
        for (Transform* hips : posed) hips->SetRotation(glm::angleAxis(0.2f * std::sin(3.0f * t), glm::vec3(0, 1, 0)));
        physics.FixedStep(world);
    }
    static constexpr float kStep = 1.0f / 60.0f;
};

// Steps the near part alone and `level` in turns, timing `level`'s steps; the counters give the
// mean of each (the level's as `name`) and their ratio.
void StepInTurns(benchmark::State& state, LongTrack& nearPart, LongTrack& level, const char* name) {
    using Clock = std::chrono::steady_clock;
    double nearSeconds = 0.0, levelSeconds = 0.0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        nearPart.Step();
        const auto t1 = Clock::now();
        level.Step();
        const auto t2 = Clock::now();
        nearSeconds += std::chrono::duration<double>(t1 - t0).count();
        const double step = std::chrono::duration<double>(t2 - t1).count();
        levelSeconds += step;
        state.SetIterationTime(step);
    }
    const double n = static_cast<double>(state.iterations());
    state.counters[name] = 1e6 * levelSeconds / n;
    state.counters["near_part_us"] = 1e6 * nearSeconds / n;
    state.counters["ratio"] = levelSeconds / nearSeconds;
}

// One fixed step of the long level ÷ one of the short, taken in turns in the same run: with 40
// enemies ahead and 40 behind the near part's cost should not grow.
void BM_FixedStep_LongTrackOverNearPart(benchmark::State& state) {
    LongTrack shortLevel(0), longLevel(static_cast<int>(state.range(0)));
    StepInTurns(state, shortLevel, longLevel, "long_us");
    state.counters["dormant"] = static_cast<double>(longLevel.physics.DormantCount());
}
BENCHMARK(BM_FixedStep_LongTrackOverNearPart)->Arg(40)->UseManualTime()->Unit(benchmark::kMicrosecond);

// One fixed step with `felled` enemies asleep in the world behind the player ÷ the near part
// alone, in turns in the same run: what a level's felled enemies cost once they lie still.
void BM_FixedStep_FelledAsleepOverNearPart(benchmark::State& state) {
    LongTrack nearPart(0), level(0, static_cast<int>(state.range(0)));
    StepInTurns(state, nearPart, level, "level_us");
    state.counters["asleep"] = static_cast<double>(level.physics.TakeCensus().sleepingDynamic);
}
BENCHMARK(BM_FixedStep_FelledAsleepOverNearPart)->Arg(20)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    Log::SetConsoleEnabled(false);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
