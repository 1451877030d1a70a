#include "platform/render/GraphicsContext.h"

#include <SDL.h>
#include <epoxy/gl.h>

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <iterator>

#include "platform/core/Host.h"

#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STBI_WRITE_NO_STDIO_DEPRECATION
#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wunused-parameter"
#endif
#include <stb_image_write.h>
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif

#include "platform/io/Files.h"

namespace Platform {

namespace {

void SetAttributes(const GraphicsOptions& o, int samples) {
    SDL_GL_ResetAttributes();
    if (o.gles) {
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
    } else {
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_FLAGS, SDL_GL_CONTEXT_FORWARD_COMPATIBLE_FLAG);
    }
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, o.depthStencil ? 24 : 0);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, o.depthStencil ? 8 : 0);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_MULTISAMPLEBUFFERS, samples > 0 ? 1 : 0);
    SDL_GL_SetAttribute(SDL_GL_MULTISAMPLESAMPLES, samples);
}

// The GL driver (libEGL, Mesa's DRI/gallium driver, LLVM) is loaded when the first context is
// made and unloaded again when the last window goes. Pinning the driver's libraries keeps them
// mapped for the whole process: reopening a window (every render test does) skips reloading
// them, and the sanitizer can still name the driver's own allocations at exit instead of
// reporting frames in an unknown module. Only the GL stack is pinned, nothing else.
void PinGlDriver() {
    static bool pinned = false;
    if (pinned) return;
    pinned = true;
    static const char* const driver[] = {"libEGL",  "libGLX", "libGLdispatch", "libglapi",   "libgallium",
                                         "libLLVM", "libgbm", "libdrm",        "swrast_dri", "_dri.so"};
    Host::PinLoadedLibraries(driver, std::size(driver));
}

std::string Lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

}  // namespace

QualitySettings SettingsFor(GraphicsQuality quality) {
    QualitySettings s;
    if (quality == GraphicsQuality::Low) {
        s.msaaSamples = 0;
        s.shadowMapSize = 1024;
        // A software rasteriser's frame is its fill: the scene at three quarters of each side is
        // about half the pixels to shade, and one shadow comparison a pixel instead of nine.
        s.sceneScale = 0.75f;
        s.cheapShading = true;
    }
    return s;
}

bool IsSoftwareRenderer(const std::string& renderer) {
    const std::string r = Lower(renderer);
    for (const char* name : {"llvmpipe", "softpipe", "swiftshader", "software rasterizer"})
        if (r.find(name) != std::string::npos) return true;
    return false;
}

bool ParseQuality(const std::string& text, GraphicsQuality& quality) {
    const std::string t = Lower(text);
    if (t == "auto") quality = GraphicsQuality::Auto;
    else if (t == "low") quality = GraphicsQuality::Low;
    else if (t == "high") quality = GraphicsQuality::High;
    else return false;
    return true;
}

std::unique_ptr<GraphicsContext> GraphicsContext::Open(const GraphicsOptions& options, std::string& error) {
    GraphicsOptions plain = options;
    if (options.quality != GraphicsQuality::High) plain.msaaSamples = 0;
    auto g = OpenOnce(plain, error);
    if (!g) return nullptr;
    GraphicsQuality tier = options.quality;
    if (tier == GraphicsQuality::Auto)
        tier = IsSoftwareRenderer(g->_renderer) ? GraphicsQuality::Low : GraphicsQuality::High;
    g->_quality = tier;
    if (options.quality == GraphicsQuality::Auto && tier == GraphicsQuality::High && options.msaaSamples > 0) {
        // A hardware GPU: the window again, multisampled. Only the driver could tell us which
        // it was, and it tells only once a context exists.
        g.reset();
        g = OpenOnce(options, error);
        if (!g) return nullptr;
        g->_quality = tier;
    }
    g->_description += std::string(", ") + (tier == GraphicsQuality::Low ? "low" : "high") + " quality";
    return g;
}

std::unique_ptr<GraphicsContext> GraphicsContext::OpenOnce(const GraphicsOptions& options, std::string& error) {
    auto g = std::make_unique<GraphicsContext>(Key{});
    g->_gles = options.gles;
    const char* api = options.gles ? "OpenGL ES 3.0" : "OpenGL 3.3 core";
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        error = std::string("Could not start SDL's video subsystem: ") + SDL_GetError();
        return nullptr;
    }
    g->_videoInit = true;

    Uint32 flags = SDL_WINDOW_OPENGL;
    if (options.resizable) flags |= SDL_WINDOW_RESIZABLE;
    if (options.highDpi) flags |= SDL_WINDOW_ALLOW_HIGHDPI;
    flags |= options.visible ? SDL_WINDOW_SHOWN : SDL_WINDOW_HIDDEN;

    // MSAA first; a driver without a multisampled config fails either the window or the
    // context, so both are retried without it.
    std::string lastError;
    for (int samples : {options.msaaSamples, 0}) {
        if (samples < 0) continue;
        SetAttributes(options, samples);
        g->_window = SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                      options.width, options.height, flags);
        if (!g->_window) {
            lastError = std::string("the window could not be created: ") + SDL_GetError();
            if (samples == 0) break;
            continue;
        }
        g->_context = SDL_GL_CreateContext(g->_window);
        if (g->_context) {
            g->_samples = samples;
            break;
        }
        lastError = std::string("the ") + api + " context could not be created: " + SDL_GetError();
        SDL_DestroyWindow(g->_window);
        g->_window = nullptr;
        if (samples == 0) break;
    }
    if (!g->_context) {
        error = "No " + std::string(api) + " window could be opened (" + lastError + ")";
        return nullptr;
    }
    PinGlDriver();
    if (SDL_GL_MakeCurrent(g->_window, g->_context) != 0) {
        error = std::string("The ") + api + " context could not be made current: " + SDL_GetError();
        return nullptr;
    }
    int version = epoxy_gl_version();
    bool es = !epoxy_is_desktop_gl();
    if (es != options.gles || version < (options.gles ? 30 : 33)) {
        error = std::string("The driver gave OpenGL ") + (es ? "ES " : "") + std::to_string(version / 10) +
                "." + std::to_string(version % 10) + " where " + api + " was asked for";
        return nullptr;
    }
    if (g->_samples > 0) {
        int got = 0;
        SDL_GL_GetAttribute(SDL_GL_MULTISAMPLESAMPLES, &got);
        g->_samples = got;
    }
    if (options.vsync)
        g->_vsync = SDL_GL_SetSwapInterval(-1) == 0 || SDL_GL_SetSwapInterval(1) == 0;
    else
        SDL_GL_SetSwapInterval(0);

    const char* v = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    const char* r = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    g->_renderer = r ? r : "?";
    g->_description = std::string(v ? v : "?") + " on " + g->_renderer;
    if (g->_samples > 0) g->_description += ", " + std::to_string(g->_samples) + "x MSAA";
    return g;
}

GraphicsContext::~GraphicsContext() {
    if (_context) {
        SDL_GL_MakeCurrent(_window, nullptr);
        SDL_GL_DeleteContext(static_cast<SDL_GLContext>(_context));
    }
    if (_window) SDL_DestroyWindow(_window);
    if (_videoInit) SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

glm::ivec2 GraphicsContext::DrawableSize() const {
    int w = 0, h = 0;
    SDL_GL_GetDrawableSize(_window, &w, &h);
    return {w, h};
}

glm::ivec2 GraphicsContext::WindowSize() const {
    int w = 0, h = 0;
    SDL_GetWindowSize(_window, &w, &h);
    return {w, h};
}

void GraphicsContext::Swap() {
    SDL_GL_SwapWindow(_window);
}

PixelImage GraphicsContext::ReadPixels() const {
    glm::ivec2 size = DrawableSize();
    PixelImage image;
    image.width = size.x;
    image.height = size.y;
    image.rgba.resize(static_cast<size_t>(size.x) * size.y * 4);
    std::vector<uint8_t> bottomUp(image.rgba.size());
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, size.x, size.y, GL_RGBA, GL_UNSIGNED_BYTE, bottomUp.data());
    size_t row = static_cast<size_t>(size.x) * 4;
    for (int y = 0; y < size.y; ++y)
        std::memcpy(&image.rgba[static_cast<size_t>(y) * row],
                    &bottomUp[static_cast<size_t>(size.y - 1 - y) * row], row);
    return image;
}

bool WritePng(const std::string& path, const PixelImage& image, std::string* error) {
    if (image.width <= 0 || image.height <= 0 ||
        image.rgba.size() != static_cast<size_t>(image.width) * image.height * 4) {
        if (error)
            *error = "Cannot write " + path + ": the image is empty or its size does not match its pixels";
        return false;
    }
    // Encoded in memory and written with every write checked: stb's own file writer does not look
    // at what fwrite and fclose say, so a full disk would pass for a written picture.
    int length = 0;
    unsigned char* png =
        stbi_write_png_to_mem(image.rgba.data(), image.width * 4, image.width, image.height, 4, &length);
    if (!png) {
        if (error) *error = "Could not encode the PNG file " + path;
        return false;
    }
    std::string why;
    const bool written =
        Files::WriteText(path, std::string_view(reinterpret_cast<const char*>(png), static_cast<size_t>(length)), &why);
    std::free(png);
    if (!written) {
        if (error) *error = "Could not write the PNG file " + path + ": " + why;
        return false;
    }
    return true;
}

}  // namespace Platform
