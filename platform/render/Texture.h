#pragma once
// A 2D texture held on the CPU (one channel for font atlases, or RGBA8) and uploaded by the
// device at first use and after every change.
#include <cstdint>
#include <vector>

#include "platform/render/GpuResource.h"

namespace Platform {

class Texture2D {
public:
    enum class Format { R8, RGBA8 };
    Texture2D(int width, int height, Format format);

    int Width() const { return _width; }
    int Height() const { return _height; }
    Format GetFormat() const { return _format; }
    bool linearFilter = true;

    std::vector<uint8_t>& Pixels() { return _pixels; }  // rows bottom-up, GL order; call Changed()
    const std::vector<uint8_t>& Pixels() const { return _pixels; }
    void Changed() { ++_version; }
    uint64_t Version() const { return _version; }

    const GpuSlot& Gpu() const { return _gpu; }

private:
    int _width, _height;
    Format _format;
    std::vector<uint8_t> _pixels;
    uint64_t _version = 1;
    GpuSlot _gpu;
};

}  // namespace Platform
