#pragma once
// The window and its GL context: an SDL window with an OpenGL 3.3 core context, or an OpenGL ES
// 3.0 context when asked, with GL entry points resolved through libepoxy.
//
// Works under SDL_VIDEODRIVER=offscreen (EGL, no display) the same way as on a desktop, so tests
// and headless runs get real pixels. Opening never throws: a failure returns nullptr and one
// sentence naming what could not be made and SDL's reason.
//
// Typical use by the app loop:
//   std::string error;
//   auto gfx = GraphicsContext::Open(options, error);   // nullptr → print error, exit
//   Screen::SetSize(gfx->DrawableSize().x, gfx->DrawableSize().y);
//   ... world.Tick(dt) renders into the back buffer ...
//   if (screenshotFrame) WritePng(path, gfx->ReadPixels(), &error);   // before Swap
//   gfx->Swap();
#include <cstdint>
#include <glm/vec2.hpp>
#include <memory>
#include <string>
#include <vector>

struct SDL_Window;

namespace Platform {

// How much the GPU is asked for. Auto picks from the renderer the driver reports: a software
// rasteriser (Mesa's llvmpipe or softpipe, SwiftShader) gets Low, a hardware GPU High.
enum class GraphicsQuality { Auto, Low, High };

// What a quality tier turns into.
struct QualitySettings {
    int msaaSamples = 4;      // asked for at context creation
    int shadowMapSize = 2048; // texels along each side of the sun's shadow map
    float sceneScale = 1.0f;  // the cameras draw at this fraction of the screen's sides
    bool cheapShading = false;  // the lighter fragment path of the scene shaders
};

// The settings of a tier (Auto counts as High: it is resolved before this is asked).
QualitySettings SettingsFor(GraphicsQuality quality);
// Whether a GL_RENDERER string names a software rasteriser.
bool IsSoftwareRenderer(const std::string& renderer);
// "auto", "low", "high" (any case); false for anything else.
bool ParseQuality(const std::string& text, GraphicsQuality& quality);

struct GraphicsOptions {
    std::string title = "punchrun";
    int width = 540;  // window size in screen coordinates; the drawable may be larger on high-DPI
    int height = 960;
    bool resizable = true;
    bool highDpi = true;
    bool visible = true;  // false: a hidden window (its framebuffer still renders)
    bool gles = false;    // OpenGL ES 3.0 instead of OpenGL 3.3 core
    bool vsync = true;    // where the driver offers it; adaptive vsync first, then plain
    // The multisampling of the High tier; 0 for none. Falls back to none when the driver has no
    // such config.
    int msaaSamples = 4;
    bool depthStencil = true;  // a 24-bit depth and 8-bit stencil buffer with the window
    // Low never multisamples; Auto opens the window plain, asks the driver which renderer it has
    // and, on a hardware GPU, opens it again with multisampling. A software rasteriser at 4×
    // multisampling took a third of the start and a third of every frame.
    GraphicsQuality quality = GraphicsQuality::Auto;
};

// An RGBA8 picture, rows from the top down (as PNG files store them).
struct PixelImage {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgba;  // width × height × 4

    const uint8_t* Pixel(int x, int yFromTop) const {
        return &rgba[(static_cast<size_t>(yFromTop) * width + x) * 4];
    }
};

class GraphicsContext {
    struct Key {
        explicit Key() = default;
    };

public:
    explicit GraphicsContext(Key) {}  // only Open makes one
    // Opens the window and makes its context current on the calling thread (the main thread).
    static std::unique_ptr<GraphicsContext> Open(const GraphicsOptions& options, std::string& error);
    ~GraphicsContext();
    GraphicsContext(const GraphicsContext&) = delete;
    GraphicsContext& operator=(const GraphicsContext&) = delete;

    // Size of the framebuffer in pixels (what Screen and the renderer use).
    glm::ivec2 DrawableSize() const;
    // Size of the window in screen coordinates (what SDL's mouse events use).
    glm::ivec2 WindowSize() const;

    bool IsGles() const { return _gles; }
    int MsaaSamples() const { return _samples; }  // samples actually obtained (0 = none)
    bool VsyncOn() const { return _vsync; }
    // The tier in use (never Auto) and the GL_RENDERER string it was chosen from.
    GraphicsQuality Quality() const { return _quality; }
    const std::string& Renderer() const { return _renderer; }
    // "OpenGL 3.3 (Core Profile) Mesa …" or "OpenGL ES 3.0 Mesa …": for the log at start-up.
    const std::string& Description() const { return _description; }

    // Presents the back buffer.
    void Swap();
    // The back buffer as it is now (call before Swap: after it the contents are undefined).
    PixelImage ReadPixels() const;

    SDL_Window* Window() const { return _window; }

private:
    // One window and context with exactly the options' multisampling (falling back to none).
    static std::unique_ptr<GraphicsContext> OpenOnce(const GraphicsOptions& options, std::string& error);

    SDL_Window* _window = nullptr;
    void* _context = nullptr;  // SDL_GLContext
    bool _gles = false;
    int _samples = 0;
    bool _vsync = false;
    bool _videoInit = false;
    GraphicsQuality _quality = GraphicsQuality::High;
    std::string _renderer;
    std::string _description;
};

// Writes an image as a PNG file; false with a sentence naming the path on failure.
bool WritePng(const std::string& path, const PixelImage& image, std::string* error = nullptr);

}  // namespace Platform
