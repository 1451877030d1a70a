/*
 * Builds tube geometry along a spline and keeps it as a cache of the component's values. Each
 * frame step or reader asks NeedsRebuild, which compares the path, the transform and a copy of the
 * values with those of the last Rebuild. Rebuild first works out which rings and caps exist, then
 * writes the vertices in one pass, and makes a new index list only if that layout changed.
 * EngineStep alone passes the result on to a MeshRenderer; version counters tell it, and outside
 * readers, whether what they hold is out of date.
 */
#include "platform/spline/PathMesh.h"

#include "platform/render/Mesh.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/RenderSystem.h"

#include <algorithm>
#include <cmath>
#include <glm/geometric.hpp>
#include <glm/mat3x3.hpp>
#include <glm/mat4x4.hpp>
#include <stdexcept>
#include <string>

#include "platform/core/Object.h"
#include "platform/core/Transform.h"
#include "platform/core/World.h"
#include "platform/spline/SplineFollower.h"
#include "platform/spline/SplineSystems.h"

namespace Platform {

// The system that steps every PathMesh is compiled here, where the component is complete.
template class PathUserSystem<PathMesh>;

namespace {

// A NaN fails the first comparison and comes out as 0.
double Clamp01d(double v) {
    return v > 0.0 ? (v < 1.0 ? v : 1.0) : 0.0;
}
// The slope is 0 at both ends, so a key's ramp meets its flat parts without a kink; x = 0.25 gives
// 0.0625 × 2.5 = 0.15625.
double Smooth(double x) {
    return x * x * (3.0 - 2.0 * x);
}

template <class T>
T& Checked(std::vector<T>& list, size_t index, const char* what, const Object& owner) {
    if (index >= list.size())
        throw std::out_of_range(std::string("Path mesh '") + owner.Name() + "' has no " + what + " " +
                                std::to_string(index) + " (it has " + std::to_string(list.size()) + ")");
    return list[index];
}

// Expects the points in ascending x. With (0, 0), (0.5, 1), (1, 0), c = 0.25 gives 0.5. Two points
// with the same x make a step: c exactly there takes the first one's factor, anything beyond
// starts from the second's.
float Profile(const std::vector<glm::vec2>& profile, float c) {
    if (profile.empty()) return 1.0f;
    if (c <= profile.front().x) return profile.front().y;
    for (size_t i = 1; i < profile.size(); ++i) {
        const glm::vec2 &a = profile[i - 1], &b = profile[i];
        if (c <= b.x) return b.x > a.x ? a.y + (b.y - a.y) * (c - a.x) / (b.x - a.x) : b.y;
    }
    return profile.back().y;
}

// The threshold is on the squared length, so vectors up to about 1e-12 long count as zero. The
// fallback is returned as given, not normalized.
glm::vec3 SafeUnit(const glm::vec3& v, const glm::vec3& fallback) {
    float l2 = glm::dot(v, v);
    return l2 > 1e-24f ? v * (1.0f / std::sqrt(l2)) : fallback;
}

// Rebuild asks this once when it counts vertices and again when it writes them; both passes must
// get the same answer, or the writes no longer fit the buffer.
bool ChannelDrawn(const PathMeshChannel& ch) {
    return Clamp01d(ch.end) > Clamp01d(ch.start) && ch.minScale.x > 0.0f && ch.minScale.y > 0.0f;
}

// A key range with its divisions done once per rebuild.
struct FastRange {
    double start, end, invLength, cs, ce, invRise, invFall;
    bool active;
    explicit FastRange(const PathMeshKeyRange& k) {
        start = k.start;
        end = k.end;
        active = end > start;
        invLength = active ? 1.0 / (end - start) : 0.0;
        cs = Clamp01d(k.centerStart);
        ce = std::max(cs, Clamp01d(k.centerEnd));
        // A centre that touches an end of the key leaves no ramp there: Weight then never takes
        // that branch, and the 0 only avoids a division by zero.
        invRise = cs > 0.0 ? 1.0 / cs : 0.0;
        invFall = ce < 1.0 ? 1.0 / (1.0 - ce) : 0.0;
    }
    // Both ends belong to the range. For a key over 0.2 to 0.6 with its centre at 0.5, f = 0.3
    // gives u = 0.25, halfway up the ramp, so the weight is Smooth(0.5) = 0.5.
    double Weight(double f) const {
        if (!active || f < start || f > end) return 0.0;
        double u = (f - start) * invLength;
        if (u < cs) return Smooth(u * invRise);
        if (u > ce) return Smooth((1.0 - u) * invFall);
        return 1.0;
    }
};

}  // namespace

double PathMeshKeyRange::Weight(double f) const {
    return FastRange(*this).Weight(f);
}

// The clip setters only store the value; the next NeedsRebuild finds the difference, so several
// changes in one frame cost a single rebuild.
void PathMesh::SetClipFrom(double percent) {
    _clipFrom = Clamp01d(percent);
}
void PathMesh::SetClipTo(double percent) {
    _clipTo = Clamp01d(percent);
}
void PathMesh::SetClipRange(double from, double to) {
    _clipFrom = Clamp01d(from);
    _clipTo = Clamp01d(to);
}

PathMeshChannel& PathMesh::Channel(size_t i) {
    return Checked(channels, i, "channel", GetObject());
}
PathMeshOffsetKey& PathMesh::OffsetKey(size_t i) {
    return Checked(offsetKeys, i, "offset key", GetObject());
}
PathMeshColorKey& PathMesh::ColorKey(size_t i) {
    return Checked(colorKeys, i, "colour key", GetObject());
}
PathMeshSizeKey& PathMesh::SizeKey(size_t i) {
    return Checked(sizeKeys, i, "size key", GetObject());
}

SplineFollower* PathMesh::EndFollower() const {
    return GetObject().GetComponentInChildren<SplineFollower>(true);
}

void PathMesh::Enabled() {
    GetWorld().EnsureSystem<PathMeshSystem>(Slots::PathMeshes).Add(*this);
}

void PathMesh::Disabled() {
    if (auto* s = GetWorld().GetSystem<PathMeshSystem>()) s->Remove(*this);
}

void PathMesh::EngineStep(World& world) {
    // Without a device that draws, nothing looks at the tube in the frame: the mesh is only a
    // cache of the values above, and a reader of Mesh() brings it up to date when it asks.
    RenderSystem* render = world.GetSystem<RenderSystem>();
    if (!render || render->Device().IsNull()) return;
    MeshRenderer* renderer = GetObject().GetComponent<MeshRenderer>();
    if (!renderer) return;
    RebuildIfNeeded();
    // Also when a reader rebuilt it in between, or the device came after the last rebuild.
    if (_handedVersion != _meshVersion || renderer->mesh != _renderMesh) HandToRenderer(*renderer);
}

void PathMesh::HandToRenderer(MeshRenderer& renderer) {
    if (!_renderMesh) _renderMesh = std::make_shared<Platform::Mesh>(MeshData{}, true);
    // The scene may name a placeholder mesh asset; the arm always draws its own geometry.
    if (renderer.mesh != _renderMesh) renderer.mesh = _renderMesh;
    // A copy, not a move: _mesh must stay whole for readers of Mesh() and for the next rebuild,
    // which may keep its index list.
    _renderMesh->EditData() = _mesh;
    _renderMesh->Changed();
    _handedVersion = _meshVersion;
}

// Compares member by member, since making an Inputs just to use its == would copy all four lists.
// The path and the transform are not covered here; NeedsRebuild checks them by pointer and
// version.
bool PathMesh::SameInputs() const {
    return _last.clipFrom == _clipFrom && _last.clipTo == _clipTo && _last.color == color &&
           _last.uvScale == uvScale && _last.channels == channels && _last.offsetKeys == offsetKeys &&
           _last.colorKeys == colorKeys && _last.sizeKeys == sizeKeys;
}

bool PathMesh::NeedsRebuild() const {
    if (!_built) return true;
    const SplinePath* p = path.TryGet();
    // The pointer is compared before the version because versions of two different paths say
    // nothing about each other. _lastPath is only ever compared, never followed, so it may outlive
    // its path.
    if (p != _lastPath) return true;
    if (p && p->BuildVersion() != _lastPathVersion) return true;
    if (GetTransform().Version() != _lastTransformVersion) return true;
    return !SameInputs();
}

bool PathMesh::RebuildIfNeeded() {
    if (!NeedsRebuild()) return false;
    Rebuild();
    return true;
}

void PathMesh::Rebuild() {
    const SplinePath* p = path.TryGet();
    // The inputs are recorded before the early return below, so an empty clip range or a missing
    // path also counts as built and is not tried again until something changes.
    _built = true;
    _lastPath = p;
    _lastPathVersion = p ? p->BuildVersion() : 0;
    _lastTransformVersion = GetTransform().Version();
    _last.clipFrom = _clipFrom;
    _last.clipTo = _clipTo;
    _last.color = color;
    _last.uvScale = uvScale;
    _last.channels = channels;
    _last.offsetKeys = offsetKeys;
    _last.colorKeys = colorKeys;
    _last.sizeKeys = sizeKeys;
    ++_meshVersion;

    const double span = _clipTo - _clipFrom;
    // Written as a negation so that a NaN span also ends here, along with an empty or reversed
    // range.
    if (!p || !p->IsValid() || !(span > 0.0)) {
        // The index version moves only if there was geometry to drop. Clearing the topology too
        // makes the next build that draws something produce a fresh index list.
        if (!_mesh.indices.empty() || !_mesh.vertices.empty()) ++_indexVersion;
        _mesh.Clear();
        _topology.clear();
        return;
    }

    // Which rings and fans exist; the index list only changes with it.
    std::vector<int> topology;
    topology.reserve(channels.size() * 4);
    size_t vertexCount = 0;
    for (const PathMeshChannel& ch : channels) {
        bool drawn = ChannelDrawn(ch);
        int rings = std::clamp(ch.rings, 2, 1024), sides = std::clamp(ch.sides, 3, 256);
        bool capStart = drawn && ch.caps && Profile(ch.profile, 0.0f) > 0.0f;
        bool capEnd = drawn && ch.caps && Profile(ch.profile, 1.0f) > 0.0f;
        // Four numbers per channel, with 0 rings for one left out. Radius, colour, keys and clip
        // range are absent because they move vertices without changing how they are joined. 32
        // rings of 12 sides with both caps need 32 × 13 + 13 + 13 = 442 vertices.
        topology.insert(topology.end(), {drawn ? rings : 0, sides, capStart ? 1 : 0, capEnd ? 1 : 0});
        if (drawn)
            vertexCount +=
                size_t(rings) * (sides + 1) + (capStart ? sides + 1 : 0) + (capEnd ? sides + 1 : 0);
    }
    const bool sameTopology = topology == _topology && !_mesh.indices.empty();
    _mesh.vertices.resize(vertexCount);

    const Transform& own = GetTransform();
    const bool identity = own.LocalToWorld() == glm::mat4(1.0f);
    const glm::mat4 toLocal = identity ? glm::mat4(1.0f) : own.WorldToLocal();
    // The inverse transpose keeps normals perpendicular to the surface when the object is scaled
    // unevenly.
    const glm::mat3 normalToLocal = glm::transpose(glm::inverse(glm::mat3(toLocal)));
    const double pathLength = p->Length();

    std::vector<std::pair<FastRange, glm::vec2>> offsets;
    std::vector<std::pair<FastRange, float>> sizes;
    std::vector<std::pair<FastRange, glm::vec4>> colors;
    offsets.reserve(offsetKeys.size());
    sizes.reserve(sizeKeys.size());
    colors.reserve(colorKeys.size());
    for (const auto& k : offsetKeys) offsets.emplace_back(FastRange(k), k.offset);
    for (const auto& k : sizeKeys) sizes.emplace_back(FastRange(k), k.size);
    for (const auto& k : colorKeys) colors.emplace_back(FastRange(k), k.color);

    // The vertex array has its final size by now and must not be resized below, or this pointer
    // dangles. It and base, the index of the next block's first vertex, have to advance by the
    // same amounts.
    Vertex* out = _mesh.vertices.data();
    std::vector<uint32_t> indices;
    if (!sameTopology) indices.reserve(_mesh.indices.size());
    uint32_t base = 0;
    for (const PathMeshChannel& ch : channels) {
        if (!ChannelDrawn(ch)) continue;
        // The same clamps as in the counting pass, for the same buffer size; at least 2 rings also
        // keeps the division by rings - 1 valid.
        const int rings = std::clamp(ch.rings, 2, 1024), sides = std::clamp(ch.sides, 3, 256);
        if (_circle.size() != size_t(sides) + 1) {
            _circle.resize(sides + 1);
            for (int j = 0; j <= sides; ++j) {
                double a = 2.0 * 3.14159265358979323846 * j / sides;
                _circle[j] = {float(std::cos(a)), float(std::sin(a))};
            }
            // Copies the first point because the computed cosine and sine of a full turn need not
            // match it exactly, which would leave a hairline gap at the seam.
            _circle[sides] = _circle[0];
        }
        if (_around.size() != size_t(sides) + 1 || _aroundScale != uvScale.x) {
            _around.resize(sides + 1);
            _aroundScale = uvScale.x;
            for (int j = 0; j <= sides; ++j) _around[j] = float(j) / float(sides) * uvScale.x;
        }
        const double s0 = Clamp01d(ch.start), s1 = Clamp01d(ch.end);
        const double percent0 = _clipFrom + s0 * span;
        const bool capStart = ch.caps && Profile(ch.profile, 0.0f) > 0.0f;
        const bool capEnd = ch.caps && Profile(ch.profile, 1.0f) > 0.0f;
        glm::vec3 firstCenter{0.0f}, lastCenter{0.0f}, firstForward{0.0f}, lastForward{0.0f};
        glm::vec4 firstColor{1.0f}, lastColor{1.0f};
        float firstRadius = 0.0f, lastRadius = 0.0f;
        const uint32_t ringBlock = base;
        const uint32_t stride = uint32_t(sides) + 1;

        for (int r = 0; r < rings; ++r) {
            // In double: key and channel ends are compared against exactly this fraction.
            const double cd = double(r) / double(rings - 1);
            const float c = float(cd);
            // With a clip range of 0.2 to 0.6 and a channel over 0.5 to 1, the first ring has f =
            // 0.5 and sits at percent 0.4, the last has f = 1 and sits at 0.6.
            const double f = s0 + (s1 - s0) * cd;
            const double percent = _clipFrom + f * span;
            const SplineSample s = p->EvaluateFrame(percent);

            glm::vec2 offset{0.0f};
            for (const auto& [k, value] : offsets)
                if (double w = k.Weight(f); w > 0.0) offset += float(w) * value;
            float size = 1.0f;
            for (const auto& [k, value] : sizes)
                if (double w = k.Weight(f); w > 0.0) size += float(w) * value;
            // A size key of -2 at full weight gives 1 - 2 = -1, which would turn the ring inside
            // out; it shrinks to a point instead.
            size = std::max(size, 0.0f);
            // Unlike the sums above, the blend depends on list order: a later key at full weight
            // replaces whatever the earlier ones gave.
            glm::vec4 col = color;
            for (const auto& [k, value] : colors)
                if (double w = k.Weight(f); w > 0.0) col += (value - col) * float(w);

            const float scale = ch.radius * size * Profile(ch.profile, c) * s.size;
            const float rx = scale * ch.minScale.x, ry = scale * ch.minScale.y;
            const glm::vec3 center = s.position + s.right * offset.x + s.up * offset.y;
            // Measured from the channel's own start: from percent 0.4 to 0.6 on a path 10 long, v
            // reaches 2 at a uvScale.y of 1.
            const float v = float((percent - percent0) * pathLength) * uvScale.y;
            // Hot loop: the ring's right and up already scaled by its half-axes.
            const glm::vec3 ax = s.right * rx, ay = s.up * ry;
            // The shortcut for a round ring that needs no transform: its normals are the plain
            // circle directions, so no vertex needs a square root.
            if (identity && rx == ry) {
                for (int j = 0; j <= sides; ++j) {
                    const glm::vec2 cs = _circle[j];
                    Vertex& vert = out[j];
                    vert.position = center + ax * cs.x + ay * cs.y;
                    vert.normal = s.right * cs.x + s.up * cs.y;
                    vert.uv = {_around[j], v};
                    vert.color = col;
                }
            } else {
                // Ellipse normals lean by the other half-axis: (cos · ry, sin · rx).
                const glm::vec3 nx = s.right * ry, ny = s.up * rx;
                for (int j = 0; j <= sides; ++j) {
                    const glm::vec2 cs = _circle[j];
                    glm::vec3 pos = center + ax * cs.x + ay * cs.y;
                    // With both half-axes 0 the leaning normal has no length, so the circle's
                    // direction stands in. For rx = 2, ry = 1 at 45° the parts are 0.71 along
                    // right and 1.41 along up, leaning to the short axis.
                    glm::vec3 n = SafeUnit(nx * cs.x + ny * cs.y, s.right * cs.x + s.up * cs.y);
                    Vertex& vert = out[j];
                    vert.position = identity ? pos : glm::vec3(toLocal * glm::vec4(pos, 1.0f));
                    vert.normal = identity ? n : glm::normalize(normalToLocal * n);
                    vert.uv = {_around[j], v};
                    vert.color = col;
                }
            }
            out += sides + 1;
            if (r == 0)
                firstCenter = center, firstForward = s.forward, firstColor = col,
                firstRadius = 0.5f * (rx + ry);
            if (r == rings - 1)
                lastCenter = center, lastForward = s.forward, lastColor = col, lastRadius = 0.5f * (rx + ry);
        }
        if (!sameTopology) {
            for (int r = 0; r + 1 < rings; ++r)
                for (int j = 0; j < sides; ++j) {
                    // a and d are neighbours on this ring, b and cc the same two on the next. With
                    // 12 sides the stride is 13, so the first quad is 0, 1, 14 and 0, 14, 13.
                    uint32_t a = base + r * stride + j, b = a + stride, d = a + 1, cc = b + 1;
                    indices.insert(indices.end(), {a, d, cc, a, cc, b});
                }
        }
        base += uint32_t(rings) * stride;

        // End fans: the centre first, then the ring's own positions copied.
        auto fan = [&](bool atEnd, glm::vec3 center, glm::vec3 forward, glm::vec4 col, float radius) {
            const uint32_t ringStart = atEnd ? ringBlock + uint32_t(rings - 1) * stride : ringBlock;
            const glm::vec3 outward = atEnd ? forward : -forward;
            // Half-axes of 2 and 1 give a radius of 1.5; with capDepth 0.5 and minScale.z 1 the
            // centre stands 0.75 out.
            glm::vec3 tip = center + outward * (radius * ch.capDepth * ch.minScale.z);
            Vertex& cv = *out++;
            cv.position = identity ? tip : glm::vec3(toLocal * glm::vec4(tip, 1.0f));
            cv.normal = identity ? outward : glm::normalize(normalToLocal * outward);
            cv.uv = {0.5f, 0.5f};
            cv.color = col;
            const uint32_t centerIndex = base;
            for (int j = 0; j < sides; ++j) {
                Vertex& rv = *out++;
                // The copied position is already in local space and must not be transformed again;
                // the colour comes along with it.
                rv = _mesh.vertices[ringStart + j];
                rv.normal = cv.normal;
                rv.uv = {0.5f + 0.5f * _circle[j].x, 0.5f + 0.5f * _circle[j].y};
            }
            if (!sameTopology)
                for (int j = 0; j < sides; ++j) {
                    // The fan has no doubled seam, so the last triangle wraps round: with 12
                    // sides, j = 11 joins the rim's last vertex to its first.
                    uint32_t a = centerIndex + 1 + j, b = centerIndex + 1 + (j + 1) % sides;
                    // The two caps face opposite ways, so the order of the corners is swapped to
                    // keep both wound the same way seen from outside.
                    if (atEnd)
                        indices.insert(indices.end(), {centerIndex, a, b});
                    else
                        indices.insert(indices.end(), {centerIndex, b, a});
                }
            base += uint32_t(sides) + 1;
        };
        if (capStart) fan(false, firstCenter, firstForward, firstColor, firstRadius);
        if (capEnd) fan(true, lastCenter, lastForward, lastColor, lastRadius);
    }
    // The index list and the topology it was built for are replaced together; otherwise a later
    // rebuild could keep indices that do not fit its vertices.
    if (!sameTopology) {
        ++_indexVersion;
        _mesh.indices = std::move(indices);
        _topology = std::move(topology);
    }
}

}  // namespace Platform
