#pragma once
// Drawing operations for post-process hooks.
#include "platform/render/Material.h"
#include "platform/render/RenderTexture.h"

namespace Platform {

class Graphics {
public:
    // Copies `source` over all of `destination` with a full-screen triangle drawn with
    // `material`'s shader, which samples the source as "_MainTex".
    static void Blit(RenderTexture& source, RenderTexture& destination, const Material& material);
    // A plain copy.
    static void Blit(RenderTexture& source, RenderTexture& destination);
};

}  // namespace Platform
