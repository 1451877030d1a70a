// empty_window: the least a program can do to show a frame, as the reference for the game's
// start-up and frame figures. It opens a bare window through the engine's own GraphicsContext
// (SDL's offscreen driver, a hidden 540 × 960 window, the same GL version as `punchrun
// --headless`, but no multisampling, no vsync and no depth or stencil buffer), clears it to black
// and presents, then closes. Whatever the game asks for beyond that is the game's own cost.
//
//   empty_window [--frames N] [--gles]
//
// Prints `presented_s T`, T being the monotonic clock in seconds just after the first present
// (a driver that started the program knows when it started it). With --frames N it clears and
// presents N frames and also prints `median_frame_ms M`, each frame timed from before the clear
// until its pixels are done (glFinish after the present): Mesa's software renderer only queues a
// clear that nothing draws over, so a frame timed to the present alone measures nothing.
#include <SDL.h>
#include <epoxy/gl.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/render/GraphicsContext.h"

int main(int argc, char** argv) {
    using Clock = std::chrono::steady_clock;
    long frames = 1;
    bool gles = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--frames") == 0 && i + 1 < argc) {
            frames = std::strtol(argv[++i], nullptr, 10);
        } else if (std::strcmp(argv[i], "--gles") == 0) {
            gles = true;
        } else {
            std::fprintf(stderr,
                         "empty_window: unknown argument '%s' (usage: empty_window [--frames N] [--gles])\n",
                         argv[i]);
            return 2;
        }
    }
    if (frames < 1) {
        std::fprintf(stderr, "empty_window: --frames needs a positive number\n");
        return 2;
    }

    SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
    Platform::GraphicsOptions options;
    options.visible = false;
    options.gles = gles;
    options.msaaSamples = 0;
    options.vsync = false;
    options.depthStencil = false;
    options.quality = Platform::GraphicsQuality::Low;  // one context, never a second
    std::string error;
    auto graphics = Platform::GraphicsContext::Open(options, error);
    if (!graphics) {
        std::fprintf(stderr, "empty_window: %s\n", error.c_str());
        return 1;
    }
    const glm::ivec2 size = graphics->DrawableSize();
    std::vector<double> times;
    times.reserve(static_cast<size_t>(frames));
    for (long frame = 0; frame < frames; ++frame) {
        const auto start = Clock::now();
        glViewport(0, 0, size.x, size.y);
        glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        graphics->Swap();
        if (frame == 0)
            std::printf("presented_s %.6f\n",
                        std::chrono::duration<double>(Clock::now().time_since_epoch()).count());
        if (frames > 1) glFinish();
        const auto end = Clock::now();
        times.push_back(std::chrono::duration<double, std::milli>(end - start).count());
    }
    if (frames > 1) {
        std::nth_element(times.begin(), times.begin() + times.size() / 2, times.end());
        std::printf("median_frame_ms %.4f\n", times[times.size() / 2]);
    }
    std::fflush(stdout);
    graphics.reset();
    return 0;
}
