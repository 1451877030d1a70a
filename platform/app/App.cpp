#include "platform/app/App.h"

#include <SDL.h>
#include <epoxy/gl.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <memory>
#include <optional>

#include <unistd.h>

#include "platform/app/DesktopWindow.h"
#include "platform/app/MainLoop.h"
#include "platform/app/ProcessEnd.h"
#include "platform/analytics/AnalyticsBackend.h"
#include "platform/audio/Audio.h"
#include "platform/core/Application.h"
#include "platform/core/Jobs.h"
#include "platform/core/Log.h"
#include "platform/core/Screen.h"
#include "platform/io/Assets.h"
#include "platform/io/DataDirectory.h"
#include "platform/io/Files.h"
#include "platform/io/KeyValueStore.h"
#include "platform/io/Resources.h"
#include "platform/render/GlDevice.h"
#include "platform/render/GraphicsContext.h"
#include "platform/render/RenderSystem.h"
#include "platform/scene/SceneManager.h"
#include "platform/ui/Font.h"

namespace Platform {
namespace {

using Clock = std::chrono::steady_clock;

bool SetUpDataDirectory(const AppOptions& o) {
    if (o.dataDir.empty()) return true;
    std::string error;
    if (!Files::DirectoryExists(o.dataDir) && !Files::CreateDirectories(o.dataDir, &error)) {
        std::fprintf(stderr, "punchrun: --data-dir %s: cannot create the directory: %s\n", o.dataDir.c_str(), error.c_str());
        return false;
    }
    DataDirectory::Set(o.dataDir);
    return true;
}

bool SetUpReplay(const AppOptions& o, InputSystem& input) {
    if (!o.replay.empty()) {
        std::string text, error;
        auto timeline = std::make_shared<PointerTimeline>();
        // A recording of an hour at 60 frames a second is a few megabytes; anything far beyond
        // is not one (and /dev/zero would be read until memory runs out).
        constexpr size_t MaxRecordingBytes = 64u << 20;
        if (!Files::ReadText(o.replay, text, &error, MaxRecordingBytes) ||
            !PointerTimeline::FromJson(text, *timeline, error)) {
            std::fprintf(stderr, "punchrun: --replay %s: %s\n", o.replay.c_str(), error.c_str());
            return false;
        }
        input.SetPointerSource(timeline);
    }
    if (!o.record.empty()) input.StartRecording();
    return true;
}

bool SaveRecording(const AppOptions& o, const InputSystem& input) {
    if (o.record.empty() || !input.Recording()) return true;
    std::string error;
    if (!Files::ReplaceAtomically(o.record, input.Recording()->ToJson(Screen::Width(), Screen::Height()), &error)) {
        std::fprintf(stderr, "punchrun: --record %s: %s\n", o.record.c_str(), error.c_str());
        return false;
    }
    return true;
}

// --frame-stats: one tab-separated line per frame for the benchmarks that time the whole game from
// outside. The CPU time is the main thread's alone (the scene worker and the GL driver's threads
// are left out); the wall time runs from the frame's first event to its present and leaves out the
// pacing sleep, so a slow frame shows as slow whatever the frame rate; the end time is the
// monotonic clock in seconds, which lets the process that started the game tell how long the
// first frame took to appear. Resident memory is read only when the active scene differs from the
// last frame's (reading it costs a file read), at the end of the new scene's first frame. The draw
// calls and triangles are the render device's count for the frame. Lines go
// out as they are written, so a watcher can follow a running game.
class FrameStats {
public:
    bool Open(const std::string& path) {
        _file = std::fopen(path.c_str(), "w");
        if (!_file) return false;
        std::setvbuf(_file, nullptr, _IOLBF, 1 << 12);
        std::fputs("# frame\tscene\tcpu_ms\twall_ms\tend_s\trss_kb\tdraw_calls\ttriangles\n", _file);
        return true;
    }
    ~FrameStats() { Close(); }
    void Close() {
        if (_file) std::fclose(_file);
        _file = nullptr;
    }

    void Begin(const std::string& scene, Clock::time_point start) {
        if (!_file) return;
        _scene = scene;
        _start = start;
        _cpuStart = ThreadCpuSeconds();
    }
    // What the device drew in the frame (zeros without a GPU).
    void End(long long frame, const RenderStats& drawn) {
        if (!_file) return;
        const auto end = Clock::now();
        const double cpuMs = (ThreadCpuSeconds() - _cpuStart) * 1e3;
        const double wallMs = std::chrono::duration<double, std::milli>(end - _start).count();
        const double endS = std::chrono::duration<double>(end.time_since_epoch()).count();
        const bool changed = frame == 1 || _scene != _lastScene;
        _lastScene = _scene;
        char rss[32] = "-";
        if (const long kb = changed ? ResidentKb() : -1; kb >= 0) std::snprintf(rss, sizeof rss, "%ld", kb);
        std::fprintf(_file, "%lld\t%s\t%.3f\t%.3f\t%.6f\t%s\t%d\t%d\n", frame, _scene.c_str(), cpuMs, wallMs,
                     endS, rss, drawn.drawCalls, drawn.triangles);
    }

private:
    static double ThreadCpuSeconds() {
        timespec t{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
        return static_cast<double>(t.tv_sec) + t.tv_nsec * 1e-9;
    }
    // Resident set size in KB, or -1 where the system does not say.
    static long ResidentKb() {
        long pages = 0, resident = 0;
        std::FILE* statm = std::fopen("/proc/self/statm", "r");
        if (!statm) return -1;
        const bool read = std::fscanf(statm, "%ld %ld", &pages, &resident) == 2;
        std::fclose(statm);
        return read ? resident * (sysconf(_SC_PAGESIZE) / 1024) : -1;
    }

    std::FILE* _file = nullptr;
    std::string _scene, _lastScene;
    Clock::time_point _start;
    double _cpuStart = 0.0;
};

}  // namespace

// SIGINT and SIGTERM end the run at the end of the frame, saving what a normal quit saves; a run
// without a window has no SDL event queue to turn them into a quit event.
extern "C" void RequestQuitOnSignal(int) { Application::Quit(); }

namespace {

void SetInputSize(InputSystem& input, const GraphicsContext& graphics) {
    input.SetWindowSize(graphics.WindowSize().x, graphics.WindowSize().y, graphics.DrawableSize().x,
                        graphics.DrawableSize().y);
}

// One run of the application, from its first frame to its last. It lives on the heap because
// the browser's main loop returns to the page between frames and never comes back to RunApp.
class AppRun {
public:
    AppRun(const AppOptions& o, const AppHooks& hooks) : o(o), hooks(hooks) {}

    // However the run ends (an early return included), the world goes first, then the GL driver
    // is let finish its work, the sound stops and the context goes, in that order. The driver
    // may still be drawing the last frames on its own threads (llvmpipe rasterises on a pool of
    // them and signals each frame's fence from there): destroying the context under them frees
    // what they are about to touch, which on a loaded machine, where those threads lag behind,
    // ended a run now and then in SIGSEGV.
    ~AppRun() {
        CloseWorld();
        if (graphics) glFinish();
        // The sound device and the window close side by side: each waits on a driver
        // thread of its own.
        Audio::BeginClose();
        graphics.reset();
        Audio::Close();
        Log::CloseFile();
    }

    // Everything before the first frame; an exit code when the run cannot start.
    std::optional<int> Start() {
        SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
        std::signal(SIGINT, RequestQuitOnSignal);
        std::signal(SIGTERM, RequestQuitOnSignal);
        if (!o.logFile.empty() && !Log::OpenFile(o.logFile)) {
            std::fprintf(stderr, "punchrun: --log-file %s: cannot open the file for writing\n", o.logFile.c_str());
            return 2;
        }
        if (!SetUpDataDirectory(o)) return 2;
        if (!o.frameStats.empty() && !stats.Open(o.frameStats)) {
            std::fprintf(stderr, "punchrun: --frame-stats %s: cannot open the file for writing\n",
                         o.frameStats.c_str());
            return 2;
        }

        // The first frame's text needs the font's glyphs baked (some milliseconds of CPU work):
        // they are baked on a thread of their own while the GL context opens. A run without a
        // window has nothing to overlap them with, and the thread's allocator arena would only
        // add to its memory.
        Job fontBaker;
        // Nothing will draw text without a window: the fonts keep their metrics, not bitmaps. A
        // run after one of the other kind (tests run several in one process) must not be handed
        // a font cached with the other's choice: the cache starts over.
        if (Font::KeepsAtlasBitmaps() == o.noRender) {
            Assets::ClearCache();
            Font::SetKeepAtlasBitmaps(!o.noRender);
        }
        if (!o.noRender) fontBaker = Job([] { Font::Default(); });
        if (!o.noRender) {
            if (o.headless) SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
            if (!o.headless && !MainLoop::HasDisplay()) {
                std::fprintf(stderr, "punchrun: no display to open a window on; run with --headless (offscreen GL) or --no-render\n");
                return 1;
            }
            GraphicsOptions go;
            go.width = o.width;
            go.height = o.height;
            // A visible window opens as the player left it, unless the command line gives a size.
            if (!o.headless && !o.sizeGiven)
                if (auto kept = DesktopWindow::Remembered()) {
                    go.width = kept->width;
                    go.height = kept->height;
                }
            go.gles = o.gles;
            go.visible = !o.headless;
            go.vsync = !o.fixedDt.has_value();
            if (!ParseQuality(o.quality, go.quality)) {
                std::fprintf(stderr, "punchrun: --quality %s: expected auto, low or high\n", o.quality.c_str());
                return 2;
            }
            MainLoop::AdjustGraphics(go);
            std::string error;
            graphics = GraphicsContext::Open(go, error);
            if (!graphics) {
                std::fprintf(stderr, "punchrun: %s%s\n", error.c_str(),
                             o.headless ? "" : " (on a machine without a display, run with --headless)");
                return 1;
            }
            Screen::SetSize(graphics->DrawableSize().x, graphics->DrawableSize().y);
            Log::Info("Graphics: " + graphics->Description());
        } else {
            Screen::SetSize(o.width, o.height);
        }

        world = std::make_unique<World>();
        if (o.fixedDt) world->SetFixedDeltaTime(static_cast<float>(*o.fixedDt));
        // A fixed frame time decouples the run from the clock, so scene loads must not depend on
        // it either: each one is ready in the frame that starts it.
        SceneManager::SetLoadsFinishInTheirFrame(o.fixedDt.has_value());
        // With a context the world draws through GL; without one, the first camera or renderer
        // gives it a null device that still sorts and counts but draws nothing.
        if (graphics) {
            const QualitySettings tier = SettingsFor(graphics->Quality());
            RenderSystem& render =
                RenderSystem::Install(*world, std::make_unique<GlDevice>(graphics->IsGles(), tier.cheapShading));
            render.SetShadowMapSize(tier.shadowMapSize);
            render.SetSceneScale(tier.sceneScale);
        }
        input = &world->AddSystem<InputSystem>(Slots::Input);
        if (graphics) SetInputSize(*input, *graphics);
        else input->SetWindowSize(o.width, o.height);
        if (!SetUpReplay(o, *input)) return 2;
        // A headless window is never shown: no icon to decode for it (half a millisecond of the
        // start).
        if (graphics)
            window = std::make_unique<DesktopWindow>(
                *graphics, *world, *input, !o.headless,
                o.headless ? std::string() : Files::Join(Resources::ContentRoot(), "icons/punchrun.png"));

        // Sound is never required: headless and simulated runs use SDL's silent driver unless the
        // environment names one (tests capture the mix with the disk driver that way). The device
        // opens once the first frame is on screen (OpenSoundOnce).
        if ((o.headless || o.noRender) && !std::getenv("SDL_AUDIODRIVER")) audio.device.driver = "dummy";
        if (o.fixedDt) audio.seed = 1;
        Audio::Attach(*world);

        context.emplace(AppContext{*world, *input, o, graphics.get(), window.get()});
        fontBaker.Wait();
        if (hooks.start && !hooks.start(*context)) return 1;
        last = Clock::now();
        return std::nullopt;
    }

    // One frame; false when the run is over.
    bool Frame() {
        if (Application::QuitRequested()) return false;
        AppContext& app = *context;
        auto frameStart = Clock::now();
        stats.Begin(world->ActiveScene().name, frameStart);
        SDL_Event e;
        while (graphics && (paused ? MainLoop::WaitForEvent(e) : SDL_PollEvent(&e))) {
            pauseScreenDrawn = false;  // whatever happened may show on it
            if (e.type == SDL_QUIT) Application::Quit();
            if (e.type == SDL_APP_WILLENTERBACKGROUND ||
                (e.type == SDL_WINDOWEVENT && e.window.event == SDL_WINDOWEVENT_MINIMIZED)) {
                paused = true;
                Audio::SetPaused(true);
            }
            if (e.type == SDL_APP_DIDENTERFOREGROUND ||
                (e.type == SDL_WINDOWEVENT && e.window.event == SDL_WINDOWEVENT_RESTORED)) {
                paused = false;
                if (!window || !window->Paused()) Audio::SetPaused(false);
                last = Clock::now();  // no jump in game time for the pause
            }
            // Escape, F11, focus and the pause screen's clicks are the window's, not the game's.
            if (window && window->HandleEvent(e)) continue;
            input->HandleEvent(e);
        }
        if (Application::QuitRequested()) return false;
        if (paused) return true;
        if (window && window->Paused()) {
            // The game stands still under the pause screen: its last state drawn again, no tick,
            // and only when an event may have changed what it shows (a hover, an expose, a
            // resize), so a paused game costs next to nothing.
            if (!pauseScreenDrawn) {
                glDisable(GL_SCISSOR_TEST);
                glViewport(0, 0, graphics->DrawableSize().x, graphics->DrawableSize().y);
                glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
                glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
                if (auto* render = world->GetSystem<RenderSystem>()) render->Step(*world);
                graphics->Swap();
                pauseScreenDrawn = true;
            }
            if (hooks.done)
                if (auto code = hooks.done(app)) {
                    exitCode = *code;
                    return false;
                }
            if (!o.fixedDt) {
                MainLoop::PaceUntil(frameStart + std::chrono::milliseconds(16));
                MainLoop::IdleUntilEvent();
            }
            last = Clock::now();
            return true;
        }
        pauseScreenDrawn = false;

        double dt;
        if (o.fixedDt) {
            dt = *o.fixedDt;
        } else if (!graphics) {
            dt = fallbackDt;
        } else {
            auto now = Clock::now();
            dt = std::chrono::duration<double>(now - last).count();
            last = now;
            if (frame == 0) dt = fallbackDt;
        }

        if (!shown)
            shown = !hooks.showing || frame >= MaxUnshownFrames || hooks.showing(app);
        if (graphics) {
            // A frame without any camera still shows black, not last frame's leftovers; the
            // bars beside a portrait band stay black.
            glDisable(GL_SCISSOR_TEST);
            glViewport(0, 0, graphics->DrawableSize().x, graphics->DrawableSize().y);
            glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
            glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        }
        world->Tick(static_cast<float>(dt));
        ++frame;

        const bool lastFrame = o.frames && frame >= *o.frames;
        if (graphics && lastFrame && !o.screenshot.empty()) {
            std::string error;
            if (!WritePng(o.screenshot, graphics->ReadPixels(), &error)) {
                std::fprintf(stderr, "punchrun: --screenshot %s: %s\n", o.screenshot.c_str(), error.c_str());
                exitCode = 1;
            }
        }
        if (graphics && shown) {
            graphics->Swap();
            MainLoop::FrameShown(world->ActiveScene().name);
        }
        const RenderSystem* render = world->GetSystem<RenderSystem>();
        stats.End(frame, render ? render->Stats() : RenderStats{});
        if (lastFrame) return false;
        if (hooks.done)
            if (auto code = hooks.done(app)) {
                exitCode = *code;
                return false;
            }
        // After the frame's stats and before its pacing, whose wait takes in what it costs.
        if (shown) OpenSoundOnce();

        if (graphics && shown && !o.fixedDt && Application::TargetFrameRate() > 0) {
            auto budget = std::chrono::duration<double>(1.0 / Application::TargetFrameRate());
            MainLoop::PaceUntil(frameStart + std::chrono::duration_cast<Clock::duration>(budget));
        }
        return true;
    }

    // After the last frame: saves what a normal quit saves, lets the world and the game go; the
    // exit code. The process of the game's last run ends here in builds that may skip the
    // teardown (ProcessEnd.h), once every file that holds the player's data is closed; otherwise
    // closing the rest is the destructor's, in its order.
    int Finish() {
        if (input && !SaveRecording(o, *input) && exitCode == 0) exitCode = 1;
        if (window && !o.headless) window->Remember();
        if (hooks.lastRun && ProcessEnd::SkipsTeardown()) {
            // The world is left standing: its objects, meshes and bodies hold nothing of the
            // player's (tearing a world down calls no hooks), and taking a level's apart one by
            // one took 3 to 7 ms of a quit; the system takes its memory back with the rest.
            // No frame runs again, and the game still lets go of what it holds.
            LetTheGameGo();
            // The effects' thread may still be reading the sound setting from the store.
            Audio::FinishWork();
            Prefs::Close();
            Analytics::CloseDefaultQueue();
            stats.Close();
            Log::CloseFile();
            ProcessEnd::Now(exitCode);
        }
        CloseWorld();
        return exitCode;
    }

private:
    // Finding and opening a sound device is SDL trying a sound server, then ALSA: 100 ms on a
    // desktop without either, some milliseconds with one, and it stood between the start and
    // the first frame. Nothing sounds before the player's first tap, so the device opens after
    // the first frame shown; calls before it are no-ops (Audio.h).
    void OpenSoundOnce() {
        if (soundOpened) return;
        soundOpened = true;
        Audio::Open(audio);
    }

    // The world goes first, then the game lets go of what it holds.
    void CloseWorld() {
        context.reset();
        window.reset();
        world.reset();
        LetTheGameGo();
    }

    // hooks.stop, once.
    void LetTheGameGo() {
        if (hooks.stop && !stopped) exitCode = hooks.stop(exitCode);
        stopped = true;
    }

    static constexpr double fallbackDt = 1.0 / 60.0;
    // Copies: in the browser the caller's frame is gone by the second frame.
    const AppOptions o;
    const AppHooks hooks;
    FrameStats stats;
    std::unique_ptr<GraphicsContext> graphics;
    std::unique_ptr<World> world;
    InputSystem* input = nullptr;
    std::unique_ptr<DesktopWindow> window;
    std::optional<AppContext> context;
    bool paused = false;
    bool pauseScreenDrawn = false;
    bool shown = false;
    bool stopped = false;
    AudioOptions audio;
    bool soundOpened = false;
    long long frame = 0;
    Clock::time_point last;
    int exitCode = 0;
};

}  // namespace

int RunApp(const AppOptions& o, const AppHooks& hooks) {
    auto run = std::make_shared<AppRun>(o, hooks);
    if (auto code = run->Start()) return *code;
    // The run is released once the loop is done with it (the destructor closes everything).
    return MainLoop::Run([run] { return run->Frame(); }, [run]() mutable {
        const int code = run->Finish();
        run.reset();
        return code;
    });
}

}  // namespace Platform
