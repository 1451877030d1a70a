/*
 * Makes render targets for the screen and resizes them, dropping GPU storage only when the size
 * really changes.
 */
#include "platform/render/RenderTexture.h"

namespace Platform {

RenderTexture RenderTexture::Screen(int width, int height) {
    RenderTexture t(width, height);
    t._screen = true;
    return t;
}

void RenderTexture::Resize(int width, int height) {
    if (width == _width && height == _height) return;
    _width = width;
    _height = height;
    _gpu.Reset();
}

}  // namespace Platform
