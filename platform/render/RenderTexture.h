#pragma once
// An image the renderer draws into: a colour texture with a depth buffer, or the screen itself.
//
// A camera with ImageRendered components draws into an offscreen RenderTexture; each component
// gets it as `source` and writes `destination` (usually with Graphics::Blit); the last
// destination of the chain is the screen.
#include <glm/vec2.hpp>

#include "platform/render/GpuResource.h"

namespace Platform {

class RenderTexture {
public:
    RenderTexture() = default;
    RenderTexture(int width, int height) : _width(width), _height(height) {}
    // The default framebuffer (what the window shows) at the given size.
    static RenderTexture Screen(int width, int height);

    int Width() const { return _width; }
    int Height() const { return _height; }
    glm::ivec2 Size() const { return {_width, _height}; }
    bool IsScreen() const { return _screen; }
    // Changes the size; the device reallocates at next use.
    void Resize(int width, int height);

    const GpuSlot& Gpu() const { return _gpu; }

private:
    int _width = 0, _height = 0;
    bool _screen = false;
    GpuSlot _gpu;
};

}  // namespace Platform
