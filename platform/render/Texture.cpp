/*
 * Sizes a texture's zeroed pixels: 4 by 2 takes 8 bytes as R8, 32 as RGBA8.
 */
#include "platform/render/Texture.h"

namespace Platform {

Texture2D::Texture2D(int width, int height, Format format)
    : _width(width),
      _height(height),
      _format(format),
      _pixels(static_cast<size_t>(width) * height * (format == Format::R8 ? 1 : 4), 0) {}

}  // namespace Platform
