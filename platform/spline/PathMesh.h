#pragma once
// A mesh extruded along a path: the rubber arm. It is built only between its clip start and clip
// end (percents of the path) and rebuilt in frame step 9, only when something that shapes it has
// changed (the path, its own transform, or any value below: the values are compared with those
// of the last build, so writing through the references Channel(i), SizeKey(i)… is enough).
//
// How the values shape the mesh
// -----------------------------
// Clip range. clipFrom and clipTo are percents, each clamped to [0, 1] when set. An empty range
// (clipTo ≤ clipFrom) builds nothing: no vertices, no triangles. Everything else is placed by a
// fraction f of the clip range: f = 0 at clip start, 1 at clip end, percent = clipFrom + f ×
// (clipTo − clipFrom), so stretching the clip range stretches every channel and key with it.
//
// Channels. Each channel is one tube swept along the path over [start, end] (fractions of the
// clip range, clamped to [0, 1] when building; the stored values are kept as written). A channel
// with end ≤ start, or with minScale.x ≤ 0 or minScale.y ≤ 0, is left out entirely. It has
// `rings` cross-sections spaced evenly in arc length from its start to its end, each an ellipse
// of `sides` edges in the path's right/up plane at that point, with half-axes
//     rx = radius × minScale.x × S × P(c) × pointSize,   ry = radius × minScale.y × S × P(c) × pointSize
// where c (0 to 1) is the ring's place along its own channel, P(c) the channel's profile (pairs
// (c, factor), linearly interpolated, clamped at its ends; empty = 1 everywhere) — its source
// shape: a constant profile is the long tube, one that rises from 0 and falls back to 0 over
// the channel is a bulge such as a fist — pointSize the path points' size, and S the size
// factor of the keys (below). With caps, each end of the channel whose ring is not a point is
// closed by a fan whose centre stands out of the end by mean(rx, ry) × capDepth × minScale.z
// along the path's tangent (capDepth 0: flat).
//
// Keys. Every key acts over [start, end] (fractions of the clip range) with a weight w(f):
// w = 0 outside [start, end] and when end ≤ start; inside, with u = (f − start) / (end − start)
// (the key's own stretch) and its centre [centerStart, centerEnd] (fractions of that stretch,
// clamped to [0, 1]; a centreEnd below centreStart counts as centreStart), w = 1 for u in the
// centre and ramps smoothly (3x² − 2x³) from 0 at the key's start to 1 at the centre start and
// from 1 at the centre end down to 0 at the key's end. At every ring, all keys of a list apply:
//   - offset keys move the ring's centre by w × offset.x along the path's right and w ×
//     offset.y along its up (world units), summed over the keys;
//   - size keys give S = max(0, 1 + Σ w × size): a size of 1 at full weight doubles the ring,
//     −0.5 halves it, 0 leaves it;
//   - colour keys blend the vertex colour, starting from `color`, towards each key's colour by
//     its weight, in list order (rgba lerp).
//
// Vertices and triangles. Each ring has sides + 1 vertices (the seam is doubled for the UVs):
// u = side / sides × uvScale.x around, v = world distance from the channel's start × uvScale.y
// along; normals point out of the ellipse. Triangles are wound clockwise seen from outside.
// Positions and normals are in the mesh object's local space. Mesh() is the CPU copy that the
// renderer uploads into one dynamic vertex buffer; MeshVersion() goes up with every rebuild.
//
// Who pays for a rebuild. Frame step 9 rebuilds only a mesh that something draws: a
// MeshRenderer on the same object, with a render device that draws (not the null device of a
// run without rendering), and hands it the new geometry. Anything else that reads the mesh
// (Mesh(), MeshVersion(), IndexVersion()) brings it up to date first, so a reader always sees the
// mesh of the values as they stand, frame or no frame, and a run without rendering never builds
// the arms' tubes at all. The rebuild only reads the path and the values above: when it runs
// changes nothing else in the world.
#include <cstdint>
#include <memory>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Ref.h"
#include "platform/render/MeshData.h"
#include "platform/spline/SplinePath.h"

namespace Platform {
class Mesh;
class MeshRenderer;
}

namespace Platform {

class World;
class SplineFollower;

struct PathMeshChannel {
    double start = 0.0;  // fraction of the clip range
    double end = 1.0;
    glm::vec3 minScale{1.0f};
    float radius = 0.25f;
    int sides = 12;                  // 3 to 256
    int rings = 32;                  // 2 to 1024
    std::vector<glm::vec2> profile;  // (place along the channel 0–1, radius factor)
    bool caps = true;
    float capDepth = 0.0f;

    template <class V>
    void Reflect(V& v) {
        v("start", start);
        v("end", end);
        v("minScale", minScale);
        v("radius", radius);
        v("sides", sides);
        v("rings", rings);
        v("profile", profile);
        v("caps", caps);
        v("capDepth", capDepth);
    }
    bool operator==(const PathMeshChannel&) const = default;
};

// Where a key acts along the mesh, as fractions of the clip range, and where it acts in full, as
// fractions of its own stretch.
struct PathMeshKeyRange {
    double start = 0.0;
    double end = 1.0;
    double centerStart = 0.0;
    double centerEnd = 1.0;

    double Weight(double f) const;
    bool operator==(const PathMeshKeyRange&) const = default;
};

struct PathMeshOffsetKey : PathMeshKeyRange {
    glm::vec2 offset{0.0f};
    template <class V>
    void Reflect(V& v) {
        v("start", start);
        v("end", end);
        v("centerStart", centerStart);
        v("centerEnd", centerEnd);
        v("offset", offset);
    }
    bool operator==(const PathMeshOffsetKey&) const = default;
};

struct PathMeshColorKey : PathMeshKeyRange {
    glm::vec4 color{1.0f};
    template <class V>
    void Reflect(V& v) {
        v("start", start);
        v("end", end);
        v("centerStart", centerStart);
        v("centerEnd", centerEnd);
        v("color", color);
    }
    bool operator==(const PathMeshColorKey&) const = default;
};

struct PathMeshSizeKey : PathMeshKeyRange {
    float size = 0.0f;
    template <class V>
    void Reflect(V& v) {
        v("start", start);
        v("end", end);
        v("centerStart", centerStart);
        v("centerEnd", centerEnd);
        v("size", size);
    }
    bool operator==(const PathMeshSizeKey&) const = default;
};

class PathMesh : public Component {
public:
    Ref<SplinePath> path;
    glm::vec4 color{1.0f};
    glm::vec2 uvScale{1.0f, 1.0f};
    std::vector<PathMeshChannel> channels;
    std::vector<PathMeshOffsetKey> offsetKeys;
    std::vector<PathMeshColorKey> colorKeys;
    std::vector<PathMeshSizeKey> sizeKeys;

    double ClipFrom() const { return _clipFrom; }
    double ClipTo() const { return _clipTo; }
    void SetClipFrom(double percent);
    void SetClipTo(double percent);
    void SetClipRange(double from, double to);

    // Checked access: a missing index throws std::out_of_range naming the list and its size,
    // which stops the calling hook for this frame.
    PathMeshChannel& Channel(size_t index);
    PathMeshOffsetKey& OffsetKey(size_t index);
    PathMeshColorKey& ColorKey(size_t index);
    PathMeshSizeKey& SizeKey(size_t index);

    // The first follower in this object's hierarchy (this object first, inactive ones included):
    // the follower that rides on the arm's tip. nullptr when there is none.
    SplineFollower* EndFollower() const;

    const MeshData& Mesh() const {
        BringUpToDate();
        return _mesh;
    }
    // The dynamic mesh that a MeshRenderer on this object draws: after each rebuild the new
    // geometry is handed to the renderer on the same object (its own mesh, never a shared asset).
    const std::shared_ptr<Platform::Mesh>& RenderMesh() const { return _renderMesh; }
    uint64_t MeshVersion() const {
        BringUpToDate();
        return _meshVersion;
    }
    // Goes up only when the index list (and so the vertex count) changed: between two such
    // changes an upload can overwrite the vertex buffer in place and keep the index buffer.
    uint64_t IndexVersion() const {
        BringUpToDate();
        return _indexVersion;
    }
    bool NeedsRebuild() const;
    // Rebuilds if something changed; returns whether it did. Step 9 calls it for a drawn mesh.
    bool RebuildIfNeeded();
    void Rebuild();

    void Enabled() override;
    void Disabled() override;
    void EngineStep(World& world);

    template <class V>
    void Reflect(V& v) {
        v("path", path);
        v("clipFrom", _clipFrom);
        v("clipTo", _clipTo);
        v("color", color);
        v("uvScale", uvScale);
        v("channels", channels);
        v("offsetKeys", offsetKeys);
        v("colorKeys", colorKeys);
        v("sizeKeys", sizeKeys);
    }

private:
    struct Inputs {
        double clipFrom = 0.0, clipTo = 0.0;
        glm::vec4 color{1.0f};
        glm::vec2 uvScale{1.0f};
        std::vector<PathMeshChannel> channels;
        std::vector<PathMeshOffsetKey> offsetKeys;
        std::vector<PathMeshColorKey> colorKeys;
        std::vector<PathMeshSizeKey> sizeKeys;
        bool operator==(const Inputs&) const = default;
    };
    bool SameInputs() const;
    // The rebuild a reader asks for: the mesh is only a cache of the values above.
    void BringUpToDate() const {
        if (NeedsRebuild()) const_cast<PathMesh*>(this)->Rebuild();
    }

    double _clipFrom = 0.0;
    double _clipTo = 1.0;
    MeshData _mesh;
    uint64_t _meshVersion = 0;
    uint64_t _indexVersion = 0;
    bool _built = false;
    Inputs _last;
    const SplinePath* _lastPath = nullptr;
    uint64_t _lastPathVersion = 0;
    uint64_t _lastTransformVersion = 0;
    std::shared_ptr<Platform::Mesh> _renderMesh;
    uint64_t _handedVersion = 0;  // the rebuild the renderer last got
    void HandToRenderer(MeshRenderer& renderer);
    std::vector<int> _topology;  // what the index list was built for: kept while it matches
    std::vector<glm::vec2> _circle;
    std::vector<float> _around;  // u of each side for the last uvScale.x
    float _aroundScale = 0.0f;
};

}  // namespace Platform
