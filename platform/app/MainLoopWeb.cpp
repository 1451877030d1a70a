#include <emscripten.h>
#include <emscripten/html5.h>

#include "platform/app/MainLoop.h"
#include "platform/core/Jobs.h"
#include "platform/core/Log.h"
#include "platform/io/PersistentStorage.h"
#include "platform/scene/SceneWorker.h"

namespace Platform {
namespace {

struct Loop {
    std::function<bool()> frame;
    std::function<int()> finish;
    bool over = false;
};

Loop& TheLoop() {
    static Loop loop;
    return loop;
}

// One animation frame: the game's frame, then one piece of background work, then the copy of
// whatever the frame saved.
void Tick() {
    Loop& loop = TheLoop();
    if (loop.over) return;
    const bool more = loop.frame();
    Jobs::RunNext();
    PersistentStorage::Flush();
    if (more) return;
    loop.over = true;
    emscripten_cancel_main_loop();
    const int code = loop.finish();
    PersistentStorage::Changed();
    PersistentStorage::Flush();
    Log::Info("The run ended with exit code " + std::to_string(code));
    EM_ASM({ if (Module.onGameEnd) Module.onGameEnd($0); }, code);
}

// A hidden page pauses the game, as an app sent to the background does, and keeps what it has
// saved; shown again, it resumes without a jump in time.
EM_BOOL VisibilityChanged(int, const EmscriptenVisibilityChangeEvent* e, void*) {
    SDL_Event event{};
    event.type = e->hidden ? SDL_APP_WILLENTERBACKGROUND : SDL_APP_DIDENTERFOREGROUND;
    SDL_PushEvent(&event);
    if (e->hidden) {
        PersistentStorage::Changed();
        PersistentStorage::Flush();
    }
    return EM_FALSE;
}

}  // namespace

int MainLoop::Run(std::function<bool()> frame, std::function<int()> finish) {
    Loop& loop = TheLoop();
    loop.frame = std::move(frame);
    loop.finish = std::move(finish);
    emscripten_set_visibilitychange_callback(nullptr, EM_FALSE, VisibilityChanged);
    // The first scene is prepared before the first frame, which is drawn at once, so the canvas
    // is not left blank while the page waits for the next animation frame; the browser's frame
    // callback does the rest and this call never returns.
    SceneWorker::WaitIdle();
    Tick();
    emscripten_set_main_loop(Tick, 0, EM_TRUE);
    return 0;
}

// No frame may block in the browser: a paused game just looks at the queue each frame.
bool MainLoop::WaitForEvent(SDL_Event& event) { return SDL_PollEvent(&event) != 0; }

void MainLoop::PaceUntil(std::chrono::steady_clock::time_point) {}

void MainLoop::IdleUntilEvent() {}

void MainLoop::FrameShown(const std::string& scene) {
    EM_ASM({ if (Module.onFrame) Module.onFrame(UTF8ToString($0)); }, scene.c_str());
}

bool MainLoop::HasDisplay() { return true; }

// WebGL2 is OpenGL ES 3.0; the canvas is as large as the page shows it, in device pixels.
void MainLoop::AdjustGraphics(GraphicsOptions& options) {
    options.gles = true;
    options.highDpi = true;
    options.resizable = true;
    options.visible = true;
    // The browser hides the GPU's name, so the quality tier cannot be told from it, and a
    // canvas takes only one WebGL context: no second window to try multisampling in.
    if (options.quality == GraphicsQuality::Auto) options.quality = GraphicsQuality::High;
    double cssWidth = 0, cssHeight = 0;
    if (emscripten_get_element_css_size("#canvas", &cssWidth, &cssHeight) == EMSCRIPTEN_RESULT_SUCCESS &&
        cssWidth > 0 && cssHeight > 0) {
        options.width = static_cast<int>(cssWidth);
        options.height = static_cast<int>(cssHeight);
    }
}

}  // namespace Platform
