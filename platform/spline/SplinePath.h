#pragma once
// A path through authored control points: the track the character walks, and each arm's path.
//
// The curve is a centripetal Catmull-Rom spline through every point (no overshoot or cusps when
// neighbouring points are unevenly spaced; the end segments use mirrored phantom points, so two
// points give a straight line). Points are authored in the path object's local space; the curve
// is cached in world space and rebuilt when the points or the object's transform change.
//
// Percent: a double from 0 (first point) to 1 (last point), proportional to arc length, so
// percent 0.5 is half way along the path measured in world units. Values outside [0, 1] (and NaN)
// are clamped, never an error.
//
// Cache: every segment is cut into samplesPerSegment pieces whose lengths are integrated with
// Gauss-Legendre quadrature. A percent maps to a sample by binary search and to the curve
// parameter inside the sample by a cubic fitted to the curve's speed at both ends; projection searches the
// sample polyline (pruned by a bounding sphere per segment) and refines on the true curve with Newton steps,
// so it stays correct where the path doubles back and fast on tracks of hundreds of points.
//
// Queries are for the main thread (the cache and projection scratch are shared, unlocked).
//
// A path with fewer than two points is invalid: it logs one warning per change, has length 0,
// evaluates to its single point (or the object's position) and projects everything to 0.
#include <cstdint>
#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Ref.h"

namespace Platform {

struct SplinePoint {
    glm::vec3 position{0.0f};
    glm::vec3 normal{0.0f, 1.0f, 0.0f};  // the path's up at this point, blended between points
    float size = 1.0f;                   // scales meshes built along the path at this point

    template <class V>
    void Reflect(V& v) {
        v("position", position);
        v("normal", normal);
        v("size", size);
    }
    bool operator==(const SplinePoint&) const = default;
};

// The path's state at one percent, in world space.
struct SplineSample {
    double percent = 0.0;
    glm::vec3 position{0.0f};
    glm::vec3 forward{0.0f, 0.0f, 1.0f};  // unit tangent, towards percent 1
    glm::vec3 up{0.0f, 1.0f, 0.0f};       // unit, perpendicular to forward
    glm::vec3 right{1.0f, 0.0f, 0.0f};    // unit, up × forward in the left-handed frame
    float size = 1.0f;
    glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};  // +Z along forward, +Y along up
};

class SplinePath : public Component {
public:
    // Tuning: cache density. More samples give a closer arc-length fit on tight bends.
    int samplesPerSegment = 16;

    const std::vector<SplinePoint>& Points() const { return _points; }
    void SetPoints(std::vector<SplinePoint> points);
    void SetPoint(size_t index, const SplinePoint& point);  // throws std::out_of_range with the index
    size_t PointCount() const { return _points.size(); }
    bool IsValid() const { return _points.size() >= 2; }

    // Forces a rebuild at the next query (after editing through Reflect or moving points in bulk).
    void MarkDirty() { _dirty = true; }

    SplineSample Evaluate(double percent) const;
    // The same without the rotation (left as identity): for loops that only need the frame.
    SplineSample EvaluateFrame(double percent) const;
    glm::vec3 EvaluatePosition(double percent) const;
    // Whole length in world units, or the length between two percents (negative when to < from).
    double Length() const;
    double Length(double from, double to) const;
    // The percent reached after moving `distance` world units from `from` (clamped to [0, 1]).
    double Travel(double from, double distance) const;
    // Percent of the point on the path nearest to a world point.
    double Project(const glm::vec3& worldPoint) const;
    SplineSample ProjectSample(const glm::vec3& worldPoint) const { return Evaluate(Project(worldPoint)); }

    // Bumped on every rebuild of the cache; meshes and users compare it to notice a changed path.
    uint64_t BuildVersion() const;

    template <class V>
    void Reflect(V& v) {
        v("points", _points);
        v("samplesPerSegment", samplesPerSegment);
        _dirty = true;
    }

private:
    struct Segment {
        // position(u) = a + b u + c u² + d u³, u in [0, 1]
        glm::vec3 a, b, c, d;
        glm::vec3 up0, up1;
        float size0, size1;
    };
    struct Chunk {
        glm::vec3 center;
        float radius;
    };

    void EnsureBuilt() const;
    void Build() const;
    // Segment index and parameter for a distance along the path.
    void Locate(double distance, int& segment, float& u) const;
    double DistanceAt(int segment, float u) const;
    double IntervalParameter(size_t interval, double sigma) const;
    double IntervalSlope(size_t interval, double sigma) const;
    SplineSample SampleAt(int segment, float u, double percent, bool withRotation) const;
    SplineSample Degenerate(double percent) const;
    double Clamp01(double percent) const;

    std::vector<SplinePoint> _points;
    mutable bool _dirty = true;
    mutable uint64_t _builtTransformVersion = ~uint64_t{0};
    mutable uint64_t _buildVersion = 0;
    mutable int _perSegment = 16;
    mutable std::vector<Segment> _segments;
    mutable std::vector<double> _distances;  // cumulative, one per sample (segments × perSegment + 1)
    mutable std::vector<glm::vec3> _samplePositions;
    // Per sample interval: the curve speed at its two ends, scaled to Hermite slopes of the
    // parameter against distance, so the percent stays arc-length true inside an interval.
    mutable std::vector<glm::vec2> _slopes;
    mutable std::vector<double> _invSpans;        // 1 / length of each sample interval (0 when empty)
    mutable std::vector<Chunk> _chunks;           // one per segment, over its samples
    mutable std::vector<float> _pieceInvLength2;  // 1 / squared length of each polyline piece
    static constexpr size_t kChunksPerGroup = 8;
    mutable std::vector<Chunk> _groups;           // one per kChunksPerGroup chunks, around theirs
    mutable std::vector<uint32_t> _grid;          // distance cell → the sample interval it starts in
    mutable double _length = 0.0;
    mutable double _cellsPerUnit = 0.0;
    mutable double _segmentsPerSample = 1.0 / 16;
    mutable glm::vec3 _fallback{0.0f};  // position of an invalid path
};

// The last sample a path gave one user for one input (a percent, a point to project), kept while
// it is the same path, not rebuilt since, and asked with the same input: a finish line at a fixed
// percent, or a point projected onto an arm's path while the player stands, would otherwise be
// worked out again each frame with the same answer.
template <class Input>
class PathSampleMemo {
public:
    template <class Compute>
    const SplineSample& Get(const SplinePath& path, const Input& input, Compute compute) {
        const uint64_t version = path.BuildVersion();
        if (_path.TryGet() != &path || _version != version || !(_input == input)) {
            _sample = compute();
            _path.Reset(const_cast<SplinePath*>(&path));
            _version = version;
            _input = input;
        }
        return _sample;
    }

private:
    Ref<SplinePath> _path;
    uint64_t _version = 0;
    Input _input{};
    SplineSample _sample;
};

}  // namespace Platform
