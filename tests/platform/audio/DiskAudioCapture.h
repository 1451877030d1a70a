#pragma once
// Reads back what SDL's disk audio driver writes: the service's mixed output as raw interleaved
// 32-bit floats, two channels. Make one before Audio::Open with options.device.driver = "disk";
// it points SDL_DISKAUDIOFILE at a file of its own. Header-only so that game-level tests can use
// it as well.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

namespace TestSupport {

class DiskAudioCapture {
public:
    static constexpr int Channels = 2;  // what the audio service asks the device for

    explicit DiskAudioCapture(std::string path) : _path(std::move(path)) {
        setenv("SDL_DISKAUDIOFILE", _path.c_str(), 1);
    }
    ~DiskAudioCapture() { unsetenv("SDL_DISKAUDIOFILE"); }
    DiskAudioCapture(const DiskAudioCapture&) = delete;
    DiskAudioCapture& operator=(const DiskAudioCapture&) = delete;

    // Frames written so far.
    int64_t FramesWritten() const {
        std::error_code ec;
        auto bytes = std::filesystem::file_size(_path, ec);
        return ec ? 0 : static_cast<int64_t>(bytes / (sizeof(float) * Channels));
    }

    // Waits until `frames` are out; false only when the driver stopped writing (a guard of
    // half a minute, never a measure of speed).
    bool WaitForFrames(int64_t frames) const {
        for (int i = 0; i < 6000 && FramesWritten() < frames; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        return FramesWritten() >= frames;
    }

    // The first channel of every frame written so far (the service writes the same to both).
    std::vector<float> Frames() const {
        std::ifstream in(_path, std::ios::binary);
        std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        size_t frames = bytes.size() / (sizeof(float) * Channels);
        std::vector<float> left(frames);
        for (size_t f = 0; f < frames; ++f)
            std::memcpy(&left[f], bytes.data() + f * sizeof(float) * Channels, sizeof(float));
        return left;
    }

    // Index of the first frame at or after `from` that is not exactly silent, or -1.
    static int64_t FirstSound(const std::vector<float>& frames, int64_t from) {
        for (auto i = static_cast<size_t>(std::max<int64_t>(from, 0)); i < frames.size(); ++i)
            if (frames[i] != 0.0f) return static_cast<int64_t>(i);
        return -1;
    }

    const std::string& Path() const { return _path; }

private:
    std::string _path;
};

}  // namespace TestSupport
