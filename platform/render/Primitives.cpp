/*
 * Generates the vertices and triangles of simple shapes centred on the origin. Spheres, capsules
 * and rounded boxes are one latitude and longitude grid whose points are shifted outwards in
 * different ways; the other shapes are put together from quads, fans or a plain grid. The
 * generators set correct normals but pay no heed to winding, so each ends with OrientTriangles,
 * which turns the triangles to agree with those normals.
 */
#include "platform/render/Primitives.h"

#include <algorithm>
#include <cmath>
#include <glm/geometric.hpp>
#include <glm/gtc/constants.hpp>
#include <utility>

namespace Platform::Primitives {

namespace {

uint32_t Add(MeshData& m, glm::vec3 p, glm::vec3 n, glm::vec2 uv) {
    m.vertices.push_back({p, n, uv, glm::vec4(1.0f)});
    return static_cast<uint32_t>(m.vertices.size() - 1);
}

// The corners must follow the outline in either direction; the quad is split along the diagonal
// from a to c.
void Quad4(MeshData& m, uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
    m.indices.insert(m.indices.end(), {a, b, c, a, c, d});
}

// A grid over a surface given as a function of (u, v) in [0,1]² returning position and normal.
template <class F>
void Grid(MeshData& m, int nu, int nv, F&& f) {
    // Indices start from the vertices already present, so a grid can be appended to a mesh that
    // has some.
    uint32_t base = static_cast<uint32_t>(m.vertices.size());
    // Both loops include their end, giving (nu + 1) × (nv + 1) vertices. On a closed surface the
    // first and last columns coincide in position but keep separate texture coordinates, 0 and 1.
    for (int j = 0; j <= nv; ++j)
        for (int i = 0; i <= nu; ++i) {
            glm::vec2 uv(static_cast<float>(i) / nu, static_cast<float>(j) / nv);
            auto [p, n] = f(uv.x, uv.y);
            Add(m, p, n, uv);
        }
    for (int j = 0; j < nv; ++j)
        for (int i = 0; i < nu; ++i) {
            // A row holds nu + 1 vertices. With nu = 4 and base 0, the cell at i = 1, j = 1 has a
            // = 6 and the corners 6, 7, 12 and 11.
            uint32_t a = base + j * (nu + 1) + i;
            Quad4(m, a, a + 1, a + nu + 2, a + nu + 1);
        }
}

// A sphere-like surface whose point is centre + radius·direction, with the centre pushed out
// to the inner box's corner on each side (used by sphere, capsule and rounded box alike).
template <class Inner>
MeshData RoundSurface(float radius, int segments, int rings, Inner&& inner) {
    MeshData m;
    Grid(m, segments, rings, [&](float u, float v) {
        float theta = u * glm::two_pi<float>(), phi = v * glm::pi<float>();
        // A unit vector running from the bottom pole at v = 0 to the top pole at v = 1. It serves
        // both as the normal and as the direction in which the radius is applied.
        glm::vec3 n(std::sin(phi) * std::cos(theta), -std::cos(phi), std::sin(phi) * std::sin(theta));
        return std::pair{inner(n) + n * radius, n};
    });
    return m;
}

}  // namespace

// Needs the vertex normals to be set already, and changes only the index order. For a 2 × 2 Plane,
// the first triangle's cross product is (0, -4, 0) against a normal sum of (0, 3, 0); the dot
// product is negative, so its last two indices are swapped. Triangles with no area give zero and
// stay as they are.
void OrientTriangles(MeshData& m) {
    for (size_t t = 0; t + 2 < m.indices.size(); t += 3) {
        const Vertex& a = m.vertices[m.indices[t]];
        const Vertex& b = m.vertices[m.indices[t + 1]];
        const Vertex& c = m.vertices[m.indices[t + 2]];
        glm::vec3 n = a.normal + b.normal + c.normal;
        // In a left-handed frame cross(b − a, c − a) points along the normal when a, b, c run
        // clockwise seen from the front.
        if (glm::dot(glm::cross(b.position - a.position, c.position - a.position), n) < 0.0f)
            std::swap(m.indices[t + 1], m.indices[t + 2]);
    }
}

MeshData Box(glm::vec3 size) {
    MeshData m;
    glm::vec3 h = size * 0.5f;
    for (int axis = 0; axis < 3; ++axis)
        for (float s : {-1.0f, 1.0f}) {
            // Each face has four vertices of its own, 24 in total, because corners shared between
            // faces could not carry a flat normal for each.
            glm::vec3 n(0.0f);
            n[axis] = s;
            glm::vec3 u(0.0f), v(0.0f);
            // The two other axes span the face. The corners are those of a cube from -1 to 1,
            // scaled per axis by h: for size (2, 4, 6), the +X face has a corner at (1, 2, -3).
            u[(axis + 1) % 3] = 1.0f;
            v[(axis + 2) % 3] = 1.0f;
            uint32_t base = static_cast<uint32_t>(m.vertices.size());
            for (auto [a, b] : {std::pair{-1.f, -1.f}, {1.f, -1.f}, {1.f, 1.f}, {-1.f, 1.f}})
                Add(m, (n + u * a + v * b) * h, n, {a * 0.5f + 0.5f, b * 0.5f + 0.5f});
            Quad4(m, base, base + 1, base + 2, base + 3);
        }
    OrientTriangles(m);
    return m;
}

MeshData RoundedBox(glm::vec3 size, float radius, int segments) {
    // A radius above half the shortest side would make the inner box negative. For a unit cube,
    // 0.8 becomes 0.5, the inner box shrinks to a point and the result is a sphere.
    radius = std::clamp(radius, 0.0f, std::min({size.x, size.y, size.z}) * 0.5f);
    glm::vec3 inner = size * 0.5f - radius;
    // Segments are given per quarter turn, so 4 gives a grid of 16 × 16 cells, or 512 triangles.
    int n = std::max(1, segments) * 4;
    // Each point of the sphere grid is moved out to the inner box's corner on its side; an even
    // number of steps per quarter keeps a row and column at the flat faces.
    MeshData m = RoundSurface(radius, n, n, [&](glm::vec3 d) {
        // Sine and cosine leave tiny remainders where a component should be zero. The tolerance
        // treats these as zero, so such points stay on the middle line instead of jumping to one
        // side.
        auto side = [](float c, float e) { return c > 1e-4f ? e : (c < -1e-4f ? -e : 0.0f); };
        return glm::vec3(side(d.x, inner.x), side(d.y, inner.y), side(d.z, inner.z));
    });
    OrientTriangles(m);
    return m;
}

MeshData Sphere(float radius, int segments, int rings) {
    // Three segments and two rings are the fewest that still enclose a volume.
    MeshData m = RoundSurface(radius, std::max(3, segments), std::max(2, rings),
                              [](glm::vec3) { return glm::vec3(0.0f); });
    OrientTriangles(m);
    return m;
}

MeshData Capsule(float radius, float height, int segments, int capRings) {
    // The height includes both caps: radius 0.5 and height 2 give half = 0.5, so the ends lie at
    // ±1. A height below twice the radius leaves a sphere of that radius.
    float half = std::max(0.0f, height * 0.5f - radius);
    // An even number of rings puts one row on the equator. It stays at mid-height while the rows
    // above and below move apart by half, which stretches the side between them.
    int rings = std::max(1, capRings) * 2;
    MeshData m = RoundSurface(radius, std::max(3, segments), rings, [&](glm::vec3 d) {
        return glm::vec3(0.0f, d.y > 1e-4f ? half : (d.y < -1e-4f ? -half : 0.0f), 0.0f);
    });
    OrientTriangles(m);
    return m;
}

MeshData Cylinder(float radius, float height, int segments) {
    MeshData m;
    segments = std::max(3, segments);
    float h = height * 0.5f;
    // The side and the caps do not share rim vertices, since the side's normals point outwards and
    // the caps' along Y; this keeps the edge sharp.
    Grid(m, segments, 1, [&](float u, float v) {
        float a = u * glm::two_pi<float>();
        glm::vec3 n(std::cos(a), 0.0f, std::sin(a));
        return std::pair{glm::vec3(n.x * radius, -h + v * height, n.z * radius), n};
    });
    for (float s : {-1.0f, 1.0f}) {
        glm::vec3 n(0.0f, s, 0.0f);
        uint32_t centre = Add(m, {0.0f, s * h, 0.0f}, n, {0.5f, 0.5f});
        // The first rim point is repeated at the end, so the fan below needs no wrap-around: with
        // 8 segments there are 9 rim vertices, and the last triangle uses the eighth and ninth.
        for (int i = 0; i <= segments; ++i) {
            float a = glm::two_pi<float>() * i / segments;
            Add(m, {std::cos(a) * radius, s * h, std::sin(a) * radius}, n,
                {std::cos(a) * 0.5f + 0.5f, std::sin(a) * 0.5f + 0.5f});
        }
        for (int i = 0; i < segments; ++i)
            m.indices.insert(m.indices.end(), {centre, centre + 1 + i, centre + 2 + i});
    }
    OrientTriangles(m);
    return m;
}

MeshData Plane(glm::vec2 size) {
    MeshData m;
    glm::vec3 n(0, 1, 0);
    // The plane lies in XZ, so size.y and h.y are measured along Z.
    glm::vec2 h = size * 0.5f;
    Add(m, {-h.x, 0, -h.y}, n, {0, 0});
    Add(m, {h.x, 0, -h.y}, n, {1, 0});
    Add(m, {h.x, 0, h.y}, n, {1, 1});
    Add(m, {-h.x, 0, h.y}, n, {0, 1});
    Quad4(m, 0, 1, 2, 3);
    OrientTriangles(m);
    return m;
}

MeshData Quad(glm::vec2 size) {
    MeshData m;
    // The front faces -Z, towards a viewer who looks along +Z.
    glm::vec3 n(0, 0, -1);
    glm::vec2 h = size * 0.5f;
    Add(m, {-h.x, -h.y, 0}, n, {0, 0});
    Add(m, {h.x, -h.y, 0}, n, {1, 0});
    Add(m, {h.x, h.y, 0}, n, {1, 1});
    Add(m, {-h.x, h.y, 0}, n, {0, 1});
    Quad4(m, 0, 1, 2, 3);
    OrientTriangles(m);
    return m;
}

}  // namespace Platform::Primitives
