#pragma once
// Generated meshes, centred on the origin, normals out, front faces wound clockwise
// (the engine's left-handed convention). Sizes are full extents in metres.
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "platform/render/MeshData.h"

namespace Platform::Primitives {

MeshData Box(glm::vec3 size = glm::vec3(1.0f));
// A box whose edges and corners are rounded with `radius` (clamped to half the smallest side).
MeshData RoundedBox(glm::vec3 size, float radius, int segments = 4);
MeshData Sphere(float radius = 0.5f, int segments = 24, int rings = 16);
// Along Y; `height` is the full height including both caps.
MeshData Capsule(float radius = 0.5f, float height = 2.0f, int segments = 24, int capRings = 8);
MeshData Cylinder(float radius = 0.5f, float height = 2.0f, int segments = 24);
// In the XZ plane facing +Y.
MeshData Plane(glm::vec2 size = glm::vec2(10.0f));
// In the XY plane facing -Z (towards a camera looking along +Z); for particles and blits.
MeshData Quad(glm::vec2 size = glm::vec2(1.0f));

// Makes every triangle wind clockwise around its vertices' normal (generators build shapes
// without caring about order and call this last).
void OrientTriangles(MeshData& mesh);

}  // namespace Platform::Primitives
