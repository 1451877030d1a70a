/*
 * Runs the Reflect methods of the camera types with a visitor that records field names, and
 * compares the lists with the expected ones. The comparison is exact, so adding, renaming or
 * reordering a reflected field fails the test.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/camera/CameraBrain.h"
#include "platform/camera/VirtualCamera.h"
#include "platform/core/World.h"

using namespace Platform;

namespace {

struct Names {
    std::vector<std::string> names;
    // Takes a field of any type by reference and leaves its value alone, so one visitor serves
    // numbers, vectors and nested structs.
    template <class T>
    void operator()(const char* name, T&) {
        names.push_back(name);
    }
};

}  // namespace

TEST(CameraScenes, VirtualCamerasAndBrainsListTheirTuningFields) {
    World world;
    Names cam, brain, noise;
    world.CreateObject("Cam").AddComponent<VirtualCamera>().Reflect(cam);
    world.CreateObject("Main").AddComponent<CameraBrain>().Reflect(brain);
    CameraNoise{}.Reflect(noise);
    using L = std::vector<std::string>;
    EXPECT_EQ(cam.names, (L{"priority", "follow", "lookAt", "followOffset", "followDamping", "aimOffset",
                            "aimDamping", "fieldOfView", "noise"}));
    EXPECT_EQ(brain.names, (L{"blendTime", "ignoreTimeScale"}));
    EXPECT_EQ(noise.names, (L{"amplitudeGain", "frequencyGain", "positionAmplitude", "rotationAmplitude",
                              "frequency", "seed"}));
}
