#include <gtest/gtest.h>

#include <cmath>
#include <glm/geometric.hpp>
#include <stdexcept>

#include "platform/core/World.h"
#include "platform/spline/PathMesh.h"
#include "platform/spline/SplineFollower.h"
#include "platform/spline/SplinePath.h"

using namespace Platform;

namespace {

// A straight arm path along +Z from 0 to 10: the ring at z lies at percent z / 10.
struct Arm {
    World world;
    SplinePath* path;
    PathMesh* mesh;
    Arm() {
        auto& o = world.CreateObject("Arm");
        path = &o.AddComponent<SplinePath>();
        path->SetPoints({{{0, 0, 0}}, {{0, 0, 10}}});
        mesh = &o.AddComponent<PathMesh>();
        mesh->path = path;
        PathMeshChannel tube;
        tube.radius = 0.5f;
        tube.sides = 8;
        tube.rings = 101;
        tube.caps = false;
        mesh->channels.push_back(tube);
        mesh->SetClipRange(0.0, 1.0);
    }
    const MeshData& Build() {
        mesh->RebuildIfNeeded();
        return mesh->Mesh();
    }
};

// Radius of each ring (distance of its vertices from the path's axis), by its z.
std::vector<std::pair<float, float>> Rings(const MeshData& m, int sides) {
    std::vector<std::pair<float, float>> out;
    for (size_t i = 0; i + sides < m.vertices.size() + 1; i += sides + 1) {
        const Vertex& v = m.vertices[i];
        out.push_back({v.position.z, glm::length(glm::vec2(v.position.x, v.position.y))});
    }
    return out;
}

}  // namespace

TEST(PathMesh, AnEmptyClipRangeBuildsNothing) {
    Arm arm;
    EXPECT_GT(arm.Build().TriangleCount(), 0u);
    for (auto [from, to] : {std::pair{0.0, 0.0}, {0.6, 0.6}, {0.7, 0.3}}) {
        arm.mesh->SetClipRange(from, to);
        EXPECT_EQ(arm.Build().TriangleCount(), 0u) << from << " " << to;
        EXPECT_TRUE(arm.mesh->Mesh().vertices.empty());
    }
}

TEST(PathMesh, ChannelsSpanFractionsOfTheClipRangeAndMinimumScaleZeroRemovesOne) {
    Arm arm;
    arm.mesh->SetClipRange(0.2, 0.6);  // z from 2 to 6
    PathMeshChannel fist;
    fist.start = 0.9;
    fist.end = 1.0;
    fist.sides = 8;
    fist.rings = 5;
    fist.radius = 0.4f;
    fist.profile = {{0, 0}, {0.5f, 1}, {1, 0}};
    fist.minScale = glm::vec3(1.5f);
    arm.mesh->channels.push_back(fist);
    const MeshData& both = arm.Build();
    size_t withFist = both.TriangleCount();
    float minZ = 1e9f, maxZ = -1e9f;
    for (auto& v : both.vertices) minZ = std::min(minZ, v.position.z), maxZ = std::max(maxZ, v.position.z);
    EXPECT_NEAR(minZ, 2.0f, 1e-4f);
    EXPECT_NEAR(maxZ, 6.0f, 1e-4f);
    // The fist sits over the last tenth of the clip range: z 5.6 to 6, widest in its middle.
    const Vertex* fistRing = &both.vertices[101 * 9 + 2 * 9];
    EXPECT_NEAR(fistRing->position.z, 5.8f, 1e-4f);
    EXPECT_NEAR(glm::length(glm::vec2(fistRing->position)), 0.4f * 1.5f, 1e-4f);

    arm.mesh->Channel(1).minScale = glm::vec3(0.0f);
    const MeshData& tubeOnly = arm.Build();
    EXPECT_EQ(tubeOnly.TriangleCount(), 100u * 8u * 2u);
    EXPECT_LT(tubeOnly.TriangleCount(), withFist);
    // A channel whose start has passed its end is gone too.
    arm.mesh->Channel(0).start = 1.2;
    EXPECT_EQ(arm.Build().TriangleCount(), 0u);
}

TEST(PathMesh, ASizeKeyChangesTheRadiusOnlyInsideItsRange) {
    Arm arm;
    PathMeshSizeKey key;
    key.start = 0.4;
    key.end = 0.6;
    key.centerStart = 0.25;
    key.centerEnd = 0.75;
    key.size = 1.0f;
    arm.mesh->sizeKeys.push_back(key);
    for (auto [z, r] : Rings(arm.Build(), 8)) {
        SCOPED_TRACE(z);
        if (z < 4.0f - 1e-3f || z > 6.0f + 1e-3f)
            EXPECT_NEAR(r, 0.5f, 1e-5f);
        else if (z > 4.5f - 1e-3f && z < 5.5f + 1e-3f)
            EXPECT_NEAR(r, 1.0f, 1e-5f);  // full effect: 1 + size doubles it
        else
            EXPECT_TRUE(r >= 0.5f - 1e-5f && r <= 1.0f + 1e-5f);
    }
    // The ramp is smooth: halfway up the ramp is half the effect.
    auto rings = Rings(arm.mesh->Mesh(), 8);
    for (auto [z, r] : rings)
        if (std::abs(z - 4.25f) < 1e-3f || std::abs(z - 5.75f) < 1e-3f) {
            EXPECT_GT(r, 0.5f);
            EXPECT_LT(r, 1.0f);
        }
    // Stretching the clip range moves the key with it: now it acts from z 2 to 3.
    arm.mesh->SetClipRange(0.0, 0.5);
    for (auto [z, r] : Rings(arm.Build(), 8)) {
        if (z < 2.0f - 1e-3f || z > 3.0f + 1e-3f) {
            EXPECT_NEAR(r, 0.5f, 1e-5f) << z;
        }
    }
}

TEST(PathMesh, KeyWeightRampsBetweenItsMarks) {
    struct Case {
        PathMeshKeyRange key;
        double f, weight;
    };
    const Case cases[] = {
        {{0.5, 1.0, 1.0, 1.0}, 0.4, 0.0},   // before the key
        {{0.5, 1.0, 1.0, 1.0}, 1.0, 1.0},   // full only at its end
        {{0.5, 1.0, 1.0, 1.0}, 0.75, 0.5},  // half way up the ramp
        {{0.5, 1.0, 0.0, 1.0}, 0.5, 1.0},   // full over its whole stretch
        {{0.0, 0.1, 0.0, 1.0}, 0.10001, 0.0}, {{0.2, 0.2, 0.0, 1.0}, 0.2, 0.0},  // no stretch: no effect
        {{0.0, 1.0, 0.7, 0.2}, 0.7, 1.0},  // centre end below centre start counts as it
        {{0.0, 1.0, 0.5, 0.5}, 0.25, 0.5},
    };
    for (const Case& c : cases) EXPECT_NEAR(c.key.Weight(c.f), c.weight, 1e-9) << c.f;
}

TEST(PathMesh, OffsetAndColourKeysActInsideTheirRange) {
    Arm arm;
    PathMeshOffsetKey offset;
    offset.start = 0.5;
    offset.end = 1.0;
    offset.offset = {0.0f, 1.72f};
    arm.mesh->offsetKeys.push_back(offset);
    PathMeshColorKey red;
    red.start = 0.0;
    red.end = 0.3;
    red.color = {1, 0, 0, 1};
    arm.mesh->colorKeys.push_back(red);
    arm.mesh->color = {0, 0, 1, 1};
    const MeshData& m = arm.Build();
    for (size_t ring = 0; ring < 101; ++ring) {
        // Ring centre: mean of its distinct vertices.
        glm::vec3 c(0.0f);
        for (int j = 0; j < 8; ++j) c += m.vertices[ring * 9 + j].position;
        c /= 8.0f;
        float z = c.z;
        SCOPED_TRACE(z);
        EXPECT_NEAR(c.y, z >= 5.0f - 1e-3f ? 1.72f : 0.0f, 1e-4f);
        glm::vec4 col = m.vertices[ring * 9].color;
        EXPECT_EQ(col, z <= 3.0f + 1e-3f ? glm::vec4(1, 0, 0, 1) : glm::vec4(0, 0, 1, 1));
    }
}

TEST(PathMesh, TrianglesFaceOutwardAndNormalsAreUnit) {
    Arm arm;
    arm.path->SetPoints({{{0, 0, 0}}, {{4, 1, 5}}, {{0, 0, 10}}});
    arm.mesh->Channel(0).caps = true;
    arm.mesh->Channel(0).minScale = {1.0f, 0.5f, 1.0f};
    const MeshData& m = arm.Build();
    ASSERT_GT(m.TriangleCount(), 0u);
    for (size_t t = 0; t < m.indices.size(); t += 3) {
        const Vertex &a = m.vertices[m.indices[t]], &b = m.vertices[m.indices[t + 1]],
                     &c = m.vertices[m.indices[t + 2]];
        glm::vec3 face = glm::cross(b.position - a.position, c.position - a.position);
        if (glm::length(face) < 1e-8f) continue;
        EXPECT_GT(glm::dot(face, a.normal + b.normal + c.normal), 0.0f) << "triangle " << t / 3;
    }
    for (auto& v : m.vertices) EXPECT_NEAR(glm::length(v.normal), 1.0f, 1e-4f);
}

TEST(PathMesh, RebuildsOnlyWhenSomethingChanged) {
    Arm arm;
    arm.mesh->sizeKeys.push_back({});
    arm.world.Tick(0.02f);
    uint64_t v = arm.mesh->MeshVersion();
    const uint64_t indices = arm.mesh->IndexVersion();
    for (int i = 0; i < 3; ++i) arm.world.Tick(0.02f);
    EXPECT_EQ(arm.mesh->MeshVersion(), v);
    arm.mesh->SizeKey(0).size = 0.5f;  // written through the reference
    arm.world.Tick(0.02f);
    EXPECT_EQ(arm.mesh->MeshVersion(), v + 1);
    EXPECT_EQ(arm.mesh->IndexVersion(), indices);  // same rings and sides: vertices only
    arm.mesh->Channel(0).rings = 50;
    arm.world.Tick(0.02f);
    EXPECT_EQ(arm.mesh->IndexVersion(), indices + 1);
    EXPECT_EQ(arm.mesh->Mesh().TriangleCount(), 49u * 8u * 2u);
    ++v;
    arm.mesh->SetClipTo(1.0);  // same value: nothing to do
    arm.world.Tick(0.02f);
    EXPECT_EQ(arm.mesh->MeshVersion(), v + 1);
    arm.path->SetPoint(1, {{0, 2, 10}});
    arm.world.Tick(0.02f);
    EXPECT_EQ(arm.mesh->MeshVersion(), v + 2);
    EXPECT_NEAR(arm.mesh->Mesh().vertices.back().position.y, 2.0f, 0.6f);
}

// Without a device that draws (no render system here) the frame leaves the tube alone; whoever
// reads it gets the mesh of the values as they stand, frame or no frame.
TEST(PathMesh, AReaderAlwaysSeesTheMeshOfTheCurrentValues) {
    Arm arm;
    arm.world.Tick(0.02f);
    const auto farEnd = [&] { return arm.mesh->Mesh().vertices.back().position.z; };
    EXPECT_NEAR(farEnd(), 10.0f, 1e-3f);
    arm.mesh->SetClipTo(0.5);  // no frame in between
    EXPECT_NEAR(farEnd(), 5.0f, 1e-3f);
    arm.path->SetPoint(1, {{0, 0, 20}});
    EXPECT_NEAR(farEnd(), 10.0f, 1e-3f);
    const uint64_t v = arm.mesh->MeshVersion();
    for (int i = 0; i < 3; ++i) arm.world.Tick(0.02f);
    EXPECT_EQ(arm.mesh->MeshVersion(), v);
    arm.mesh->Channel(0).radius = 1.0f;
    arm.world.Tick(0.02f);
    EXPECT_EQ(arm.mesh->MeshVersion(), v + 1);
    const Vertex& ring = arm.mesh->Mesh().vertices.front();
    EXPECT_NEAR(glm::length(glm::vec2(ring.position.x, ring.position.y)), 1.0f, 1e-4f);
    // An arm stretching every frame with nobody looking is built once, by the one who looks.
    for (int i = 1; i <= 4; ++i) {
        arm.mesh->SetClipTo(0.5 + 0.1 * i);
        arm.world.Tick(0.02f);
    }
    EXPECT_EQ(arm.mesh->MeshVersion(), v + 2);
    EXPECT_NEAR(farEnd(), 18.0f, 1e-3f);
}

TEST(PathMesh, MissingIndicesThrowAClearMessageAndClipIsClamped) {
    Arm arm;
    try {
        arm.mesh->SizeKey(3);
        FAIL() << "expected out_of_range";
    } catch (const std::out_of_range& e) {
        EXPECT_STREQ(e.what(), "Path mesh 'Arm' has no size key 3 (it has 0)");
    }
    EXPECT_THROW(arm.mesh->Channel(1), std::out_of_range);
    EXPECT_THROW(arm.mesh->OffsetKey(0), std::out_of_range);
    EXPECT_THROW(arm.mesh->ColorKey(1), std::out_of_range);
    arm.mesh->SetClipRange(-0.5, 1.5);
    EXPECT_EQ(arm.mesh->ClipFrom(), 0.0);
    EXPECT_EQ(arm.mesh->ClipTo(), 1.0);
    // No path: an empty mesh, no crash.
    arm.mesh->path = nullptr;
    EXPECT_EQ(arm.Build().TriangleCount(), 0u);
}

TEST(PathMesh, EndFollowerIsTheFirstFollowerInTheArmsHierarchy) {
    Arm arm;
    EXPECT_EQ(arm.mesh->EndFollower(), nullptr);
    auto& tip = arm.world.CreateObject("Tip", &arm.mesh->GetTransform());
    tip.SetActive(false);
    auto& follower = tip.AddComponent<SplineFollower>();
    EXPECT_EQ(arm.mesh->EndFollower(), &follower);
}
