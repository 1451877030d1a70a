/*
 * Checks which tuning fields the spline components hand to a Reflect visitor, and in what order,
 * and that mesh channel and size key records read from JSON text. FieldsOf adds one component to a
 * throwaway world and passes a Names visitor through its Reflect, so the lists come from the
 * component itself and not from a second table. The JSON test looks at both the error list and the
 * stored values.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/World.h"
#include "platform/io/Json.h"
#include "platform/spline/PathMesh.h"
#include "platform/spline/SplineFollower.h"
#include "platform/spline/SplinePositioner.h"
#include "platform/spline/SplineProjector.h"

using namespace Platform;

namespace {

// What a scene loader sees of a component: its tuning fields by name, in declared order.
struct Names {
    std::vector<std::string> names;
    // The value is ignored, so one template takes a field of whatever type.
    template <class T>
    void operator()(const char* name, T&) {
        names.push_back(name);
    }
};

// Returns the names by value, since the world and its component end with the call.
template <class C>
std::vector<std::string> FieldsOf() {
    World world;
    Names v;
    world.CreateObject("o").AddComponent<C>().Reflect(v);
    return v.names;
}

}  // namespace

TEST(SplineScenes, EveryPlacedComponentListsItsTuningFields) {
    using L = std::vector<std::string>;
    // Vector equality covers count and order, so a field that is added, renamed or moved fails
    // here. The extra parentheses keep the commas in the braces from splitting the macro's
    // arguments.
    EXPECT_EQ(FieldsOf<SplinePath>(), (L{"points", "samplesPerSegment"}));
    EXPECT_EQ(FieldsOf<SplineFollower>(), (L{"path", "follow", "followSpeed", "percent", "applyRotation"}));
    EXPECT_EQ(FieldsOf<SplineProjector>(), (L{"path", "target", "applyPosition", "applyRotation"}));
    EXPECT_EQ(FieldsOf<SplinePositioner>(), (L{"path", "percent", "applyRotation"}));
    EXPECT_EQ(FieldsOf<PathMesh>(), (L{"path", "clipFrom", "clipTo", "color", "uvScale", "channels",
                                       "offsetKeys", "colorKeys", "sizeKeys"}));
}

// Channels and keys are plain records: an arm's shape reads from JSON as the scene file has it.
TEST(SplineScenes, ChannelsAndKeysReadFromJson) {
    PathMeshChannel fist;
    auto r = Json::ReadText(
        R"({"start": 0, "end": 0.02283968, "minScale": [1.5, 1.5, 1.5], "radius": 0.3, "sides": 10, "rings": 6,
            "profile": [[0, 0], [0.5, 1], [1, 0]], "caps": true, "capDepth": 0.5})",
        fist);
    EXPECT_TRUE(r.errors.empty());
    // An exact match needs the field to hold a double; a float would round the number and differ.
    EXPECT_EQ(fist.end, 0.02283968);
    EXPECT_EQ(fist.profile.size(), 3u);
    PathMeshSizeKey key;
    r = Json::ReadText(R"({"start": 0.9, "end": 1, "centerStart": 0, "centerEnd": 1, "size": 2})", key);
    EXPECT_TRUE(r.errors.empty());
    EXPECT_EQ(key.start, 0.9);
    EXPECT_EQ(key.size, 2.0f);
}
