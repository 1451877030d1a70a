#pragma once
// A hidden window with a real GL context (the offscreen driver under CI), a world whose render
// system draws with it, and pixel helpers. Header-only so the UI, particle and filter tests use
// the same set-up.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "platform/core/Screen.h"
#include "platform/core/World.h"
#include "platform/render/GlDevice.h"
#include "platform/render/GraphicsContext.h"
#include "platform/render/RenderSystem.h"

namespace RenderTest {

inline const char* ApiName(bool gles) {
    return gles ? "Gles30" : "Gl33Core";
}

struct Rgba {
    int r, g, b, a;
};

inline Rgba At(const Platform::PixelImage& img, int x, int yFromBottom) {
    const uint8_t* p = img.Pixel(x, img.height - 1 - yFromBottom);
    return {p[0], p[1], p[2], p[3]};
}

inline bool Near(Rgba c, Rgba e, int tolerance = 8) {
    return std::abs(c.r - e.r) <= tolerance && std::abs(c.g - e.g) <= tolerance &&
           std::abs(c.b - e.b) <= tolerance;
}

inline std::string Str(Rgba c) {
    return "(" + std::to_string(c.r) + ", " + std::to_string(c.g) + ", " + std::to_string(c.b) + ")";
}

// Opens the context first (so the world's GPU objects die before it), then the world.
class GlFixture {
public:
    GlFixture(bool gles, int width, int height) {
        Platform::GraphicsOptions o;
        o.width = width;
        o.height = height;
        o.visible = false;
        o.gles = gles;
        o.msaaSamples = 0;  // exact pixels at edges
        o.vsync = false;
        gfx = Platform::GraphicsContext::Open(o, error);
        if (!gfx) return;
        Platform::Screen::SetSize(width, height);
        world = std::make_unique<Platform::World>();
        auto device = std::make_unique<Platform::GlDevice>(gles);
        glDevice = device.get();
        render = &Platform::RenderSystem::Install(*world, std::move(device));
    }
    ~GlFixture() {
        world.reset();  // GPU objects go while the context is current
    }
    bool Ok() const { return gfx != nullptr; }

    // Runs a frame and returns what it drew.
    Platform::PixelImage Frame(float dt = 1.0f / 60.0f) {
        world->Tick(dt);
        Platform::PixelImage img = gfx->ReadPixels();
        std::string e = glDevice->TakeError();
        EXPECT_EQ(e, "");
        gfx->Swap();
        return img;
    }

    std::string error;
    std::unique_ptr<Platform::GraphicsContext> gfx;
    std::unique_ptr<Platform::World> world;
    Platform::GlDevice* glDevice = nullptr;
    Platform::RenderSystem* render = nullptr;
};

}  // namespace RenderTest
