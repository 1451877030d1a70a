/*
 * Checks that a hand image follows a pressed pointer and is hidden otherwise, using scripted
 * pointer timelines in place of a real device. HandScene builds the world, wires the helper to its
 * hand through reflection and lets the input system read a timeline that the tests fill in. Every
 * tick plays one timeline frame, counted from 0, so scripted frame numbers and the number of ticks
 * have to agree. The last test renders a scripted run, records its input, replays the recording in
 * a second world and compares the two final images.
 */
#include "template/extras/HandUIHelper.h"

#include <gtest/gtest.h>

#include "platform/core/Object.h"
#include "platform/input/InputSystem.h"
#include "platform/render/Camera.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/UiSystem.h"
#include "tests/platform/render/GlTestContext.h"

using namespace Platform;
using namespace RenderTest;
using Tarnwell::Template::Extras::HandUIHelper;

namespace {

// A portrait screen at half the reference size, a canvas with a hidden hand image, and the
// helper fed by a scripted pointer.
struct HandScene {
    // The world is held by reference, so it has to be declared before the scene and outlive it.
    explicit HandScene(World& world, bool active) : w(world) {
        Screen::SetSize(540, 960);
        auto& input = w.AddSystem<InputSystem>(Slots::Input);
        input.SetWindowSize(540, 960);
        input.SetPointerSource(timeline);
        Object& canvas = w.CreateObject("Canvas");
        canvas.AddComponent<Canvas>();
        canvas.AddComponent<RectTransform>();
        Object& hand = w.CreateObject("Hand", &canvas.GetTransform());
        rect = &hand.AddComponent<RectTransform>();
        rect->sizeDelta = {120, 160};
        rect->pivot = {0.5f, 1.0f};  // the fingertip at the top centre
        hand.AddComponent<Image>().color = {1, 0.85f, 0.7f, 1};
        // Hidden from the start, so that any later showing is the helper's work.
        hand.SetActive(false);
        Object& helperObject = w.CreateObject("Hand Helper", &canvas.GetTransform());
        helper = &helperObject.AddComponent<HandUIHelper>();
        // Scene values, as the scene loader would set them.
        struct Fields {
            bool* active;
            Ref<RectTransform>* rect;
        } f{nullptr, nullptr};
        // Reflect calls this once per field. The bool is picked by type and name, the hand
        // reference by type alone, so a second field of that reference type would make the last
        // one visited win. The if constexpr is needed because each assignment compiles only for
        // its own field type.
        auto visit = [&](const char* name, auto& field) {
            if constexpr (std::is_same_v<std::decay_t<decltype(field)>, bool>) {
                if (std::string(name) == "_active") f.active = &field;
            } else if constexpr (std::is_same_v<std::decay_t<decltype(field)>, Ref<RectTransform>>) {
                f.rect = &field;
            }
        };
        // Leaves f pointing at the helper's own fields, so the writes that follow change the
        // component directly and must happen while it is alive.
        helper->Reflect(visit);
        *f.active = active;
        f.rect->Reset(rect);
    }
    Object& Hand() { return rect->GetObject(); }
    void Tick() { w.Tick(1.0f / 60); }
    World& w;
    // Created by its initializer before the constructor body runs, which is why the body can
    // already pass it to the input system. As the pointer is shared, frames a test adds later are
    // seen too.
    std::shared_ptr<PointerTimeline> timeline = std::make_shared<PointerTimeline>();
    RectTransform* rect = nullptr;
    HandUIHelper* helper = nullptr;
};

TEST(HandUIHelper, ShowsUnderTheFingerFollowsItAndHidesOnLift) {
    World w;
    HandScene s(w, true);
    s.timeline->Press(1, {100, 200});
    s.timeline->Set(2, {true, {150, 260}});
    s.timeline->Set(3, {true, {300, 500}});
    s.timeline->Release(4, {300, 500});
    s.Tick();  // frame 0: nothing yet
    EXPECT_FALSE(s.Hand().ActiveSelf());
    s.Tick();  // frame 1: pressed
    EXPECT_TRUE(s.Hand().ActiveSelf());
    // The hand's position equals the pointer's pixel coordinates, with no scaling applied although
    // the screen is half the reference size.
    EXPECT_EQ(s.Hand().GetTransform().Position(), glm::vec3(100, 200, 0));
    s.Tick();
    EXPECT_EQ(s.Hand().GetTransform().Position(), glm::vec3(150, 260, 0));
    s.Tick();
    EXPECT_EQ(s.Hand().GetTransform().Position(), glm::vec3(300, 500, 0));
    // The drawn rectangle follows too: its pivot (top centre) is under the finger.
    EXPECT_EQ(s.rect->Rect().max.y, 500);
    // The pivot is at half the width, so the rectangle's centre shares the finger's x of 300.
    EXPECT_EQ(s.rect->Rect().Center().x, 300);
    s.Tick();  // lifted
    EXPECT_FALSE(s.Hand().ActiveSelf());
}

TEST(HandUIHelper, SwitchingOffWhileHeldHidesAtOnceAndOnWaitsForTheNextPress) {
    World w;
    HandScene s(w, true);
    // Pressed on frame 0 and held through frame 3; the release and the second press are scripted
    // further down.
    s.timeline->Press(0, {100, 100});
    s.timeline->Set(2, {true, {200, 200}});
    s.timeline->Set(3, {true, {250, 250}});
    s.Tick();
    ASSERT_TRUE(s.Hand().ActiveSelf());
    s.helper->SetActive(false);
    EXPECT_FALSE(s.Hand().ActiveSelf()) << "hidden at once, not at the next frame";
    EXPECT_FALSE(s.helper->Active());
    s.Tick();
    // This is frame 2, where the pointer moves to 200, 200: movement alone must not bring the hand
    // back.
    s.Tick();  // moved while held: stays hidden
    EXPECT_FALSE(s.Hand().ActiveSelf());

    s.helper->SetActive(true);  // still held: nothing shows until the next press
    // Frame 3 moves the pointer again with the helper switched on, and the hand still has to stay
    // away.
    s.Tick();
    EXPECT_FALSE(s.Hand().ActiveSelf());
    s.timeline->Release(4, {250, 250});
    s.timeline->Press(5, {50, 60});
    // Two ticks are needed: frame 4 plays the release and frame 5 the new press at 50, 60.
    s.Tick();
    s.Tick();
    EXPECT_TRUE(s.Hand().ActiveSelf());
    EXPECT_EQ(s.Hand().GetTransform().Position(), glm::vec3(50, 60, 0));
}

TEST(HandUIHelper, SwitchedOffStaysHiddenAndAMissingHandStopsOnlyItsHook) {
    World w;
    HandScene s(w, false);
    s.timeline->Press(0, {100, 100});
    s.Tick();
    EXPECT_FALSE(s.Hand().ActiveSelf());
    s.Hand().SetActive(true);  // something else showed it: switched off means hidden
    // The helper hides the hand again on its next tick, so being switched off is enforced and not
    // just applied once.
    s.Tick();
    EXPECT_FALSE(s.Hand().ActiveSelf());

    World w2;
    HandScene broken(w2, true);
    // Empties the helper's hand reference by field type, leaving the rest of the scene intact.
    auto clear = [&](const char*, auto& field) {
        if constexpr (std::is_same_v<std::decay_t<decltype(field)>, Ref<RectTransform>>) field.Reset();
    };
    broken.helper->Reflect(clear);
    broken.timeline->Press(0, {10, 10});
    LogCapture log;
    broken.Tick();
    // The second tick is the point of the test: a hook that kept running after its failure would
    // log another error here.
    broken.Tick();
    EXPECT_EQ(log.Errors().size(), 1u);  // one line per component and hook, not per frame
}

// A recorded pointer timeline replayed into a fresh world gives the same final frame.
class HandReplayGl : public ::testing::TestWithParam<bool> {};

TEST_P(HandReplayGl, ReplayedRecordingGivesTheSameFinalFrame) {
    auto run = [&](std::shared_ptr<PointerTimeline> source, std::string* recorded) {
        GlFixture ctx(GetParam(), 270, 480);
        EXPECT_TRUE(ctx.Ok()) << ctx.error;
        // Returns an empty image because a fatal gtest assertion cannot be used in a function that
        // returns a value; the EXPECT above has already marked the failure.
        if (!ctx.Ok()) return PixelImage{};
        Screen::SetSize(270, 480);
        auto& cam = ctx.world->CreateObject("Camera").AddComponent<Camera>();
        cam.backgroundColor = {0.1f, 0.2f, 0.3f, 1};
        HandScene s(*ctx.world, true);
        // Must come after HandScene, whose constructor sets 540 by 960 and installs its own
        // timeline. Size and pointer source are put back to this run's values before the first
        // frame.
        Screen::SetSize(270, 480);
        auto& input = *ctx.world->GetSystem<InputSystem>();
        input.SetWindowSize(270, 480);
        input.SetPointerSource(source);
        input.StartRecording();
        PixelImage last;
        // Plays frames 0 to 11, two more than the script covers, so the hand must still be shown
        // at its last scripted place.
        for (int i = 0; i < 12; ++i) last = ctx.Frame();
        if (recorded) *recorded = input.Recording()->ToJson(270, 480);
        return last;
    };
    auto script = std::make_shared<PointerTimeline>();
    script->Press(2, {40, 60});
    // Moves 17 right and 23 up per frame, ending on frame 9 at 40 + 153 = 193 and 60 + 207 = 267.
    for (int f = 3; f < 10; ++f) script->Set(f, {true, {40.0f + f * 17, 60.0f + f * 23}});
    std::string recording;
    PixelImage first = run(script, &recording);
    auto replay = std::make_shared<PointerTimeline>();
    std::string error;
    ASSERT_TRUE(PointerTimeline::FromJson(recording, *replay, error)) << error;
    // Runs in a world of its own, so the parsed recording is all that is carried over from the
    // first run.
    PixelImage second = run(replay, nullptr);
    ASSERT_EQ(first.rgba.size(), second.rgba.size());
    EXPECT_TRUE(first.rgba == second.rgba);
    // And the hand is on the final frame, under the finger (top centre pivot: just below it).
    Rgba c = At(first, 40 + 9 * 17, 60 + 9 * 23 - 3);
    // The image colour 1, 0.85, 0.7 in bytes is about 255, 217, 178; a tolerance of 3 absorbs
    // rounding. The pixel sampled is 193, 264, three below the fingertip.
    EXPECT_TRUE(Near(c, {255, 217, 178, 255}, 3)) << Str(c);
}

// The flag goes to GlFixture to choose the graphics API, and ApiName turns it into a readable test
// name.
INSTANTIATE_TEST_SUITE_P(Apis, HandReplayGl, ::testing::Values(false, true),
                         [](const auto& i) { return ApiName(i.param); });

}  // namespace
