#pragma once
// The OpenGL backend: OpenGL 3.3 core or OpenGL ES 3.0 (the dialect of the context that is
// current when it is made; GraphicsContext::IsGles tells which). Shaders, meshes, textures and
// render textures get their GL objects on first use; everything it draws is instanced.
//
// Must be made, used and destroyed on the thread whose GL context is current, and destroyed
// before that context closes.
#include <memory>

#include "platform/render/RenderDevice.h"

namespace Platform {

class GlDevice final : public RenderDevice {
public:
    // `cheapShading` compiles the scene shaders with CHEAP_SHADING defined: the low tier's
    // lighter fragment path (one shadow comparison instead of nine).
    explicit GlDevice(bool gles, bool cheapShading = false);
    ~GlDevice() override;
    GlDevice(const GlDevice&) = delete;
    GlDevice& operator=(const GlDevice&) = delete;

    bool IsNull() const override { return false; }
    void BeginFrame(glm::ivec2 screenSize) override;
    void DrawCamera(const CameraPass& pass, RenderTexture& target) override;
    void Blit(RenderTexture& source, RenderTexture& destination, const Material* material) override;
    void DrawUi(const UiDrawList& list, glm::ivec2 screenSize) override;
    void DrawLines(const LineDrawList& list, glm::ivec2 screenSize) override;

    bool IsGles() const;
    // The first GL error raised since the last call, as text ("" when none): for tests.
    std::string TakeError();

    struct State;

private:
    std::unique_ptr<State> _s;
};

}  // namespace Platform
