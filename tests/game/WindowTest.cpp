// The window's conventions as a player meets them, driven through SDL's event queue into the
// real application loop (headless, offscreen GL): Escape and focus loss pause the game under the
// pause screen, its buttons and Escape resume or quit, F11 and Alt+Enter switch fullscreen, and
// the window's geometry comes back from the key-value store.
#include <gtest/gtest.h>

#include <SDL.h>
#include <epoxy/gl.h>

#include <functional>
#include <map>
#include <vector>

#include "platform/app/App.h"
#include "platform/app/DesktopWindow.h"
#include "platform/core/Application.h"
#include "platform/core/Screen.h"
#include "platform/input/Input.h"
#include "platform/io/DataDirectory.h"
#include "platform/io/Files.h"
#include "platform/io/KeyValueStore.h"
#include "platform/render/Camera.h"
#include "platform/render/GlDevice.h"
#include "platform/render/GraphicsContext.h"
#include "platform/render/RenderSystem.h"
#include "tests/support/TestSupport.h"

namespace {

using namespace Platform;

SDL_Event Key(SDL_Keycode key, Uint16 mod = KMOD_NONE) {
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.keysym.sym = key;
    e.key.keysym.mod = mod;
    return e;
}

SDL_Event Window(SDL_WindowEventID id) {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = id;
    return e;
}

SDL_Event Mouse(Uint32 type, glm::vec2 windowPoint) {
    SDL_Event e{};
    e.type = type;
    e.button.button = SDL_BUTTON_LEFT;
    e.button.x = static_cast<int>(windowPoint.x);
    e.button.y = static_cast<int>(windowPoint.y);
    return e;
}

// The centre of a pause-screen button in window coordinates (y down), on the headless 540 × 960.
glm::vec2 ButtonInWindow(DesktopWindow& window, PauseOverlay::Button button) {
    const ScreenRect r = window.Overlay().ButtonRect(button, {Screen::Width(), Screen::Height()});
    return {r.Center().x, static_cast<float>(Screen::Height()) - r.Center().y};
}

// One step of a script: the events pushed after the loop's Nth call of hooks.done.
using Step = std::function<std::vector<SDL_Event>(DesktopWindow&)>;

struct Observation {
    int64_t frame;  // world frames ticked so far
    bool paused;
    bool held;  // the game's pointer
    bool keyR;  // the game's development key R, held
};

struct ScriptRun {
    int code = -1;
    std::vector<Observation> seen;  // one per call of hooks.done
};

ScriptRun RunScript(const std::map<int, Step>& script, int calls) {
    TestSupport::TempDir data;
    AppOptions o;
    o.headless = true;
    o.fixedDt = 1.0 / 60.0;
    o.dataDir = data.Path().string();
    AppHooks hooks;
    ScriptRun run;
    hooks.start = [](AppContext& app) {
        app.world.CreateObject("Camera").AddComponent<Camera>();
        return true;
    };
    hooks.done = [&](AppContext& app) -> std::optional<int> {
        run.seen.push_back({app.world.Time().frameCount, app.window->Paused(), Input::GetMouseButton(0),
                            Input::GetKey(KeyCode::R)});
        if (static_cast<int>(run.seen.size()) >= calls) return 0;
        if (auto it = script.find(static_cast<int>(run.seen.size())); it != script.end())
            for (SDL_Event e : it->second(*app.window)) SDL_PushEvent(&e);
        return std::nullopt;
    };
    Application::ResetQuit();
    run.code = RunApp(o, hooks);
    Application::ResetQuit();
    DataDirectory::Reset();
    return run;
}

Step Events(std::vector<SDL_Event> events) {
    return [events](DesktopWindow&) { return events; };
}
Step Click(PauseOverlay::Button button) {
    return [button](DesktopWindow& w) {
        const glm::vec2 at = ButtonInWindow(w, button);
        return std::vector<SDL_Event>{Mouse(SDL_MOUSEBUTTONDOWN, at), Mouse(SDL_MOUSEBUTTONUP, at)};
    };
}

// While paused the world stands still; each way of resuming lets it go on from where it stood.
TEST(Window, PauseFreezesTheGameUntilEscapeOrResume) {
    struct Case {
        const char* name;
        Step pause, resume;
    };
    const Case cases[] = {
        {"Escape, then Escape", Events({Key(SDLK_ESCAPE)}), Events({Key(SDLK_ESCAPE)})},
        {"Escape, then Resume", Events({Key(SDLK_ESCAPE)}), Click(PauseOverlay::Button::Resume)},
        {"focus lost, then a click anywhere", Events({Window(SDL_WINDOWEVENT_FOCUS_LOST)}),
         Events({Mouse(SDL_MOUSEBUTTONDOWN, {30, 30}), Mouse(SDL_MOUSEBUTTONUP, {30, 30})})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptRun run = RunScript({{3, c.pause}, {9, c.resume}}, 14);
        ASSERT_EQ(run.code, 0);
        ASSERT_EQ(run.seen.size(), 14u);
        // Calls 4..9 are paused redraws: no frame ticks between them.
        for (int call = 4; call <= 9; ++call) {
            EXPECT_TRUE(run.seen[call - 1].paused) << "call " << call;
            EXPECT_EQ(run.seen[call - 1].frame, run.seen[2].frame) << "call " << call;
        }
        EXPECT_FALSE(run.seen[9].paused);
        EXPECT_EQ(run.seen[13].frame, run.seen[2].frame + 5);  // calls 10..14 tick again
    }
}

// Clicks while paused are the pause screen's: a click away from the buttons does not resume a
// pause that Escape asked for, and none of them reaches the game.
TEST(Window, ClicksOnThePauseScreenAreNotTheGames) {
    ScriptRun run = RunScript({{2, Events({Key(SDLK_ESCAPE)})},
                               {4, Events({Mouse(SDL_MOUSEBUTTONDOWN, {30, 30})})},
                               {5, Events({Mouse(SDL_MOUSEBUTTONUP, {30, 30})})},
                               {7, Click(PauseOverlay::Button::Resume)}},
                              10);
    ASSERT_EQ(run.code, 0);
    for (int call = 3; call <= 7; ++call) EXPECT_TRUE(run.seen[call - 1].paused) << "call " << call;
    EXPECT_FALSE(run.seen[7].paused);
    for (const Observation& o : run.seen) EXPECT_FALSE(o.held);
}

// Keys that are not the window's stay the game's (its development keys among them), except while
// the pause screen is up.
TEST(Window, OtherKeysReachTheGameUnlessPaused) {
    SDL_Event up = Key(SDLK_r);
    up.type = SDL_KEYUP;
    ScriptRun run = RunScript({{2, Events({Key(SDLK_r)})},
                               {3, Events({up})},
                               {4, Events({Key(SDLK_ESCAPE)})},
                               {5, Events({Key(SDLK_r)})},
                               {6, Events({Key(SDLK_ESCAPE)})}},
                              9);
    ASSERT_EQ(run.code, 0);
    EXPECT_TRUE(run.seen[2].keyR);   // pressed after call 2, seen in the next frame
    EXPECT_FALSE(run.seen[3].keyR);  // released
    for (int call = 5; call <= 9; ++call) EXPECT_FALSE(run.seen[call - 1].keyR) << "call " << call;
}

// A finger held when the focus goes is let go for the game, so it does not hold for ever.
TEST(Window, APointerHeldWhenTheGamePausesIsReleased) {
    ScriptRun run =
        RunScript({{2, Events({Mouse(SDL_MOUSEBUTTONDOWN, {270, 480})})},
                   {4, Events({Window(SDL_WINDOWEVENT_FOCUS_LOST)})},
                   {6, Events({Mouse(SDL_MOUSEBUTTONDOWN, {30, 30}), Mouse(SDL_MOUSEBUTTONUP, {30, 30})})}},
                  9);
    ASSERT_EQ(run.code, 0);
    EXPECT_TRUE(run.seen[2].held);
    EXPECT_TRUE(run.seen[3].held);
    EXPECT_FALSE(run.seen[6].paused);
    EXPECT_FALSE(run.seen[7].held);
}

TEST(Window, QuitOnThePauseScreenEndsTheRun) {
    ScriptRun run = RunScript({{2, Events({Key(SDLK_ESCAPE)})}, {4, Click(PauseOverlay::Button::Quit)}}, 50);
    EXPECT_EQ(run.code, 0);
    EXPECT_LT(run.seen.size(), 10u);  // ended by Quit, long before the script's end
    EXPECT_TRUE(run.seen.back().paused);
}

TEST(Window, F11AndAltEnterToggleFullscreen) {
    struct Case {
        const char* name;
        SDL_Event key;
        bool toggles;
    };
    const Case cases[] = {
        {"F11", Key(SDLK_F11), true},
        {"Alt+Enter", Key(SDLK_RETURN, KMOD_LALT), true},
        {"Alt+keypad Enter", Key(SDLK_KP_ENTER, KMOD_RALT), true},
        {"Enter alone", Key(SDLK_RETURN), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<bool> fullscreen;
        ScriptRun run;
        std::map<int, Step> script{{2, Events({c.key})}, {4, Events({c.key})}};
        TestSupport::TempDir data;
        AppOptions o;
        o.headless = true;
        o.fixedDt = 1.0 / 60.0;
        o.dataDir = data.Path().string();
        AppHooks hooks;
        int calls = 0;
        hooks.done = [&](AppContext& app) -> std::optional<int> {
            fullscreen.push_back(app.window->Fullscreen());
            if (++calls >= 6) return 0;
            if (auto it = script.find(calls); it != script.end())
                for (SDL_Event e : it->second(*app.window)) SDL_PushEvent(&e);
            return std::nullopt;
        };
        ASSERT_EQ(RunApp(o, hooks), 0);
        DataDirectory::Reset();
        EXPECT_EQ(fullscreen, (std::vector<bool>{false, false, c.toggles, c.toggles, false, false}));
    }
}

// The game's portrait band in drawables of every shape: whole when tall enough, centred between
// bars when wider than 9:16.
TEST(Window, ThePortraitBandSitsBetweenBarsOnWideScreens) {
    struct Case {
        int w, h;
        DesktopWindow::Band band;
    };
    const Case cases[] = {
        {540, 960, {0, 0, 540, 960}},      {540, 1170, {0, 0, 540, 1170}},
        {1920, 1080, {656, 0, 608, 1080}}, {1280, 1024, {352, 0, 576, 1024}},
        {1000, 1000, {218, 0, 563, 1000}}, {2560, 1440, {875, 0, 810, 1440}},
    };
    for (const Case& c : cases) {
        const DesktopWindow::Band b = DesktopWindow::BandIn(c.w, c.h);
        EXPECT_EQ((std::vector<int>{b.x, b.y, b.width, b.height}),
                  (std::vector<int>{c.band.x, c.band.y, c.band.width, c.band.height}))
            << c.w << "x" << c.h;
    }
}

// Drawn in a wide window: the game's band shows its camera, the bars stay black, and the pause
// screen's buttons are where the clicks are looked for.
TEST(Window, AWideWindowDrawsTheBandBetweenBlackBarsAndThePauseScreenInIt) {
    TestSupport::TempDir data;
    DataDirectory::Set(data.Path().string());
    GraphicsOptions go;
    go.width = 800;
    go.height = 400;
    go.visible = false;
    go.msaaSamples = 0;
    std::string error;
    auto graphics = GraphicsContext::Open(go, error);
    ASSERT_TRUE(graphics) << error;
    {
        World world;
        RenderSystem::Install(world, std::make_unique<GlDevice>(graphics->IsGles()));
        InputSystem& input = world.AddSystem<InputSystem>(Slots::Input);
        world.CreateObject("Camera").AddComponent<Camera>().backgroundColor = {1.0f, 0.0f, 0.0f, 1.0f};
        DesktopWindow window(*graphics, world, input, false, "");
        const auto band = window.CurrentBand();
        EXPECT_EQ((std::vector<int>{band.x, band.width, Screen::Width(), Screen::Height()}),
                  (std::vector<int>{287, 225, 225, 400}));

        auto draw = [&] {
            glDisable(GL_SCISSOR_TEST);
            glViewport(0, 0, 800, 400);
            glClearColor(0, 0, 0, 1);
            glClear(GL_COLOR_BUFFER_BIT);
            world.Tick(1.0f / 60.0f);
            return graphics->ReadPixels();
        };
        auto rgb = [](const PixelImage& image, int x, int yFromTop) {
            const uint8_t* p = image.Pixel(x, yFromTop);
            return std::vector<int>{p[0], p[1], p[2]};
        };
        PixelImage plain = draw();
        EXPECT_EQ(rgb(plain, 10, 200), (std::vector<int>{0, 0, 0}));
        EXPECT_EQ(rgb(plain, 790, 200), (std::vector<int>{0, 0, 0}));
        EXPECT_EQ(rgb(plain, 400, 200), (std::vector<int>{255, 0, 0}));

        window.Pause(DesktopWindow::PauseReason::Key);
        PixelImage paused = draw();
        const ScreenRect resume = window.Overlay().ButtonRect(PauseOverlay::Button::Resume, {225, 400});
        const int x = band.x + static_cast<int>(resume.Center().x),
                  y = 400 - static_cast<int>(resume.Center().y);
        const auto button = rgb(paused, x, y - static_cast<int>(resume.Size().y * 0.4f));
        EXPECT_GT(button[0], 200);  // the yellow Resume button, at the rectangle clicks are tested in
        EXPECT_GT(button[1], 150);
        EXPECT_LT(button[2], 120);
        const auto dimmed = rgb(paused, band.x + 5, 5);
        EXPECT_LT(dimmed[0], 150);  // the game's red, dimmed
        EXPECT_GT(dimmed[0], 40);
        EXPECT_EQ(rgb(paused, 10, 200), (std::vector<int>{0, 0, 0}));

        window.Remember();
        auto kept = DesktopWindow::Remembered();
        ASSERT_TRUE(kept);
        EXPECT_EQ((std::vector<int>{kept->width, kept->height, kept->fullscreen}),
                  (std::vector<int>{800, 400, 0}));
    }
    graphics.reset();
    DataDirectory::Reset();
}

TEST(Window, GeometryIsKeptAndOnlyUsableSizesComeBack) {
    TestSupport::TempDir data;
    DataDirectory::Set(data.Path().string());
    EXPECT_FALSE(DesktopWindow::Remembered());
    EXPECT_FALSE(Files::Exists(Prefs::Path())) << "looking for a kept window made the store";
    struct Case {
        int x, y, w, h, fullscreen;
        bool usable;
    };
    const Case cases[] = {{100, 50, 600, 1000, 0, true},
                          {-20, 10, 540, 960, 1, true},
                          {0, 0, 20, 960, 0, false},
                          {0, 0, 540, 100000, 0, false}};
    for (const Case& c : cases) {
        Prefs::SetInt("WindowX", c.x);
        Prefs::SetInt("WindowY", c.y);
        Prefs::SetInt("WindowWidth", c.w);
        Prefs::SetInt("WindowHeight", c.h);
        Prefs::SetInt("WindowFullscreen", c.fullscreen);
        auto g = DesktopWindow::Remembered();
        ASSERT_EQ(g.has_value(), c.usable) << c.w << "x" << c.h;
        if (g) {
            EXPECT_EQ((std::vector<int>{g->x, g->y, g->width, g->height, g->fullscreen}),
                      (std::vector<int>{c.x, c.y, c.w, c.h, c.fullscreen}));
        }
    }
    DataDirectory::Reset();
}

}  // namespace
