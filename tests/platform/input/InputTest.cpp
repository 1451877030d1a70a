/*
 * Checks how pointer and key input turns into the per-frame down, held and up answers of Input.
 * The input comes either from a PointerTimeline set as the source or from SDL events given to
 * HandleEvent, and shows up in Input after the next World::Tick. Down and up are edges that last
 * one tick, while held lasts from press to release. A recording of one run is also written to JSON
 * and replayed in a second world, and malformed recordings must be refused with an exact message.
 */
#include <gtest/gtest.h>

#include "platform/input/Input.h"
#include "platform/input/InputSystem.h"

using namespace Platform;

namespace {
struct Frame {
    bool down, held, up;
};
// Samples button 0 after a tick. It has to be called once per tick, because an edge that is not
// read in its own frame is gone in the next.
Frame Read() { return {Input::GetMouseButtonDown(0), Input::GetMouseButton(0), Input::GetMouseButtonUp(0)}; }
}  // namespace

TEST(Input, TimelineGivesOneDownAndOneUpEdge) {
    World world;
    auto& input = world.AddSystem<InputSystem>(Slots::Input);
    // Timeline frames count ticks from 0. The press at 2 therefore shows in the third tick, held
    // covers frames 2 to 4, and frame 5 reports up with held already false.
    auto timeline = std::make_shared<PointerTimeline>();
    timeline->Press(2, {100, 200});
    timeline->Release(5, {120, 210});
    input.SetPointerSource(timeline);
    std::vector<Frame> frames;
    for (int i = 0; i < 7; ++i) {
        world.Tick(0.016f);
        frames.push_back(Read());
    }
    const bool expectDown[] = {0, 0, 1, 0, 0, 0, 0}, expectHeld[] = {0, 0, 1, 1, 1, 0, 0}, expectUp[] = {0, 0, 0, 0, 0, 1, 0};
    for (int i = 0; i < 7; ++i) {
        EXPECT_EQ(frames[i].down, expectDown[i]) << "frame " << i;
        EXPECT_EQ(frames[i].held, expectHeld[i]) << "frame " << i;
        EXPECT_EQ(frames[i].up, expectUp[i]) << "frame " << i;
    }
    // The pointer stays where it was released, although two more ticks have passed since.
    EXPECT_EQ(Input::MousePosition(), glm::vec2(120, 210));
}

TEST(Input, SdlEventsFlipYAndATapBetweenFramesGivesBothEdges) {
    World world;
    auto& input = world.AddSystem<InputSystem>(Slots::Input);
    input.SetWindowSize(540, 960);
    SDL_Event e{};
    e.type = SDL_MOUSEBUTTONDOWN;
    e.button.button = SDL_BUTTON_LEFT;
    e.button.x = 10;
    e.button.y = 60;
    input.HandleEvent(e);
    e.type = SDL_MOUSEBUTTONUP;
    // Both events arrive before a single tick. The frame must report down and up together and held
    // as false, otherwise a quick tap would be lost.
    input.HandleEvent(e);
    world.Tick(0.016f);
    EXPECT_TRUE(Input::GetMouseButtonDown(0));
    EXPECT_TRUE(Input::GetMouseButtonUp(0));
    EXPECT_FALSE(Input::GetMouseButton(0));
    // SDL counts y from the top and Input from the bottom, so y = 60 in a window 960 high becomes
    // 960 - 60 = 900.
    EXPECT_EQ(Input::MousePosition(), glm::vec2(10, 900));
    world.Tick(0.016f);
    EXPECT_FALSE(Input::GetMouseButtonDown(0));

    SDL_Event k{};
    k.type = SDL_KEYDOWN;
    k.key.keysym.sym = SDLK_r;
    input.HandleEvent(k);
    world.Tick(0.016f);
    EXPECT_TRUE(Input::GetKeyDown(KeyCode::R));
    EXPECT_TRUE(Input::GetKey("R"));
    // No key-up event was sent, so the key stays held while its down edge ends after one tick.
    world.Tick(0.016f);
    EXPECT_FALSE(Input::GetKeyDown(KeyCode::R));
    EXPECT_TRUE(Input::GetKey(KeyCode::R));
}

TEST(Input, RecordingReplaysFrameForFrame) {
    PointerTimeline script;
    script.Press(3, {50, 60});
    script.Set(4, {true, {55, 65}});
    script.Release(9, {55, 65});
    std::string recorded;
    std::vector<Frame> first, second;
    {
        World world;
        auto& input = world.AddSystem<InputSystem>(Slots::Input);
        // The world gets its own copy of the script through a shared pointer.
        input.SetPointerSource(std::make_shared<PointerTimeline>(script));
        input.StartRecording();
        for (int i = 0; i < 12; ++i) {
            world.Tick(0.016f);
            first.push_back(Read());
        }
        recorded = input.Recording()->ToJson(540, 960);
    }
    auto replay = std::make_shared<PointerTimeline>();
    std::string error;
    ASSERT_TRUE(PointerTimeline::FromJson(recorded, *replay, error)) << error;
    World world;
    world.AddSystem<InputSystem>(Slots::Input).SetPointerSource(replay);
    for (int i = 0; i < 12; ++i) {
        world.Tick(0.016f);
        second.push_back(Read());
    }
    // Only the three button flags are compared. The pointer positions of the two runs are not
    // checked here.
    for (int i = 0; i < 12; ++i) {
        EXPECT_EQ(first[i].down, second[i].down) << i;
        EXPECT_EQ(first[i].held, second[i].held) << i;
        EXPECT_EQ(first[i].up, second[i].up) << i;
    }
}

TEST(Input, BrokenRecordingsAreRefusedWithWhatIsWrong) {
    struct Case {
        const char* text;
        const char* error;
    } cases[] = {
        {"{", "not valid JSON"},
        {R"({"format":"other"})", "not a pointer recording (\"format\" is not \"punchrun-pointer\")"},
        {R"({"format":"punchrun-pointer","changes":[[1,1,2]]})", "changes[0]: expected [frame, down, x, y]"},
        {R"({"format":"punchrun-pointer","changes":[[5,1,2,3],[5,0,2,3]]})",
         "changes[1]: frames must be non-negative and increasing"},
    };
    // The message has to match in full, including the index of the bad change. In the last case
    // frame 5 appears twice, so an equal frame number is refused just like a smaller one.
    for (const auto& c : cases) {
        PointerTimeline t;
        std::string error;
        EXPECT_FALSE(PointerTimeline::FromJson(c.text, t, error)) << c.text;
        EXPECT_EQ(error, c.error);
    }
}

// On a high-DPI display (and in the browser at devicePixelRatio > 1) SDL reports the mouse in
// window units while the screen and the UI count drawable pixels: the pointer must land on the
// same pixel the player touched, whichever way it arrives.
TEST(Input, MouseAndFingerLandInDrawablePixels) {
    struct Case {
        const char* name;
        int window[2], pixels[2];
        int mouse[2];       // SDL window units from the top left
        float finger[2];    // fractions of the window from the top left
        glm::vec2 expected;  // drawable pixels from the bottom left
    };
    // The expected point is the mouse position scaled by pixels / window, then flipped in y. For
    // "twice the pixels", (100, 200) becomes (200, 400), and 1920 - 400 gives y = 1520. At 3x,
    // (130, 422) becomes (390, 1266), and 2532 - 1266 is again 1266.
    const Case cases[] = {
        {"same size", {540, 960}, {540, 960}, {100, 200}, {100.0f / 540, 200.0f / 960}, {100, 760}},
        {"twice the pixels", {540, 960}, {1080, 1920}, {100, 200}, {100.0f / 540, 200.0f / 960}, {200, 1520}},
        {"phone at 3x", {390, 844}, {1170, 2532}, {130, 422}, {1.0f / 3, 0.5f}, {390, 1266}},
    };
    for (const Case& c : cases) {
        for (bool finger : {false, true}) {
            // A new world for every combination keeps a press from the previous one from hiding
            // this one's down edge.
            World world;
            auto& input = world.AddSystem<InputSystem>(Slots::Input);
            input.SetWindowSize(c.window[0], c.window[1], c.pixels[0], c.pixels[1]);
            SDL_Event e{};
            if (finger) {
                e.type = SDL_FINGERDOWN;
                // A finger acts as mouse button 0 even when its id is not zero.
                e.tfinger.fingerId = 7;
                e.tfinger.x = c.finger[0];
                e.tfinger.y = c.finger[1];
            } else {
                e.type = SDL_MOUSEBUTTONDOWN;
                e.button.button = SDL_BUTTON_LEFT;
                e.button.x = c.mouse[0];
                e.button.y = c.mouse[1];
            }
            input.HandleEvent(e);
            world.Tick(0.016f);
            const glm::vec2 at = Input::MousePosition();
            EXPECT_TRUE(Input::GetMouseButtonDown(0)) << c.name;
            // Half a pixel of tolerance absorbs the rounding of fractions such as 1/3 while still
            // catching a wrong scale or a missing flip.
            EXPECT_NEAR(at.x, c.expected.x, 0.5f) << c.name << (finger ? " (finger)" : " (mouse)");
            EXPECT_NEAR(at.y, c.expected.y, 0.5f) << c.name << (finger ? " (finger)" : " (mouse)");
        }
    }
}
