/*
 * Turns control points into world-space cubic segments and tables of cumulative distance, then
 * answers queries by percent or by nearest point from them. Queries reach EnsureBuilt before they
 * touch the tables, and the private helpers index those tables on the strength of that. Evaluation
 * goes from percent to distance, through Locate to a segment and parameter, and on to the curve.
 * Project runs the other way, from a world point to a segment and parameter and back to a percent
 * through DistanceAt.
 */
#include "platform/spline/SplinePath.h"

#include <algorithm>
#if defined(__SSE__)
#include <xmmintrin.h>
#endif
#include <cmath>
#include <glm/gtc/quaternion.hpp>
#include <glm/mat3x3.hpp>
#include <limits>
#include <stdexcept>
#include <string>

#include "platform/core/Log.h"
#include "platform/core/MathUtil.h"
#include "platform/core/Object.h"
#include "platform/core/Transform.h"

namespace Platform {

namespace {

// 1/sqrt(x) for x > 0: the hardware estimate refined by one Newton step (about 23 bits), which
// keeps the divisions out of the per-evaluation dependency chain.
inline float InvSqrt(float x) {
#if defined(__SSE__)
    float y = _mm_cvtss_f32(_mm_rsqrt_ss(_mm_set_ss(x)));
    return y * (1.5f - 0.5f * x * y * y);
#else
    return 1.0f / std::sqrt(x);
#endif
}

// The rotation whose columns are the orthonormal right, up, forward.
glm::quat BasisToQuat(const glm::vec3& r, const glm::vec3& u, const glm::vec3& f) {
    const float trace = r.x + u.y + f.z;
    if (trace > 0.0f) {
        // The identity gives trace 3, so k = 0.5 / 2 = 0.25 and w = 4 * 0.25 = 1, with the other
        // three terms 0.
        float k = 0.5f * InvSqrt(trace + 1.0f);  // 1 / (4w)
        return glm::quat((trace + 1.0f) * k, (u.z - f.y) * k, (f.x - r.z) * k, (r.y - u.x) * k);
    }
    // With the trace at or below 0, w is too small to divide by, so the largest diagonal entry
    // picks the largest of x, y and z instead. That keeps t at about 1 or more. A half turn about
    // X has diagonal 1, -1, -1, so t = 4, k = 0.25 and x = 1.
    if (r.x >= u.y && r.x >= f.z) {
        float t = 1.0f + r.x - u.y - f.z, k = 0.5f * InvSqrt(t);
        return glm::quat((u.z - f.y) * k, t * k, (u.x + r.y) * k, (f.x + r.z) * k);
    }
    if (u.y >= f.z) {
        float t = 1.0f - r.x + u.y - f.z, k = 0.5f * InvSqrt(t);
        return glm::quat((f.x - r.z) * k, (u.x + r.y) * k, t * k, (f.y + u.z) * k);
    }
    float t = 1.0f - r.x - u.y + f.z, k = 0.5f * InvSqrt(t);
    return glm::quat((r.y - u.x) * k, (f.x + r.z) * k, (f.y + u.z) * k, t * k);
}

glm::vec3 SafeNormalize(const glm::vec3& v, const glm::vec3& fallback) {
    float len2 = glm::dot(v, v);
    return len2 > 1e-20f ? v / std::sqrt(len2) : fallback;
}

// Any unit vector perpendicular to forward, preferring world up.
glm::vec3 PerpendicularUp(const glm::vec3& forward, const glm::vec3& hint) {
    // Removes the part of the hint that lies along forward, which must already be unit length. A
    // hint nearly parallel to forward leaves too little to normalize, so a world axis replaces it:
    // Y, or Z when forward is within about 26 degrees of vertical, where Y would fail in the same
    // way.
    glm::vec3 up = hint - forward * glm::dot(hint, forward);
    if (float u2 = glm::dot(up, up); u2 > 1e-8f) return up * InvSqrt(u2);
    glm::vec3 alt = std::abs(forward.y) < 0.9f ? glm::vec3(0, 1, 0) : glm::vec3(0, 0, 1);
    return glm::normalize(alt - forward * glm::dot(alt, forward));
}

}  // namespace

void SplinePath::SetPoints(std::vector<SplinePoint> points) {
    _points = std::move(points);
    // Only the flag is set, so several edits in a row cost one rebuild, at the next query.
    _dirty = true;
}

void SplinePath::SetPoint(size_t index, const SplinePoint& point) {
    if (index >= _points.size())
        throw std::out_of_range("Spline path has no point " + std::to_string(index) + " (it has " +
                                std::to_string(_points.size()) + ")");
    _points[index] = point;
    _dirty = true;
}

uint64_t SplinePath::BuildVersion() const {
    // Rebuilding first makes the returned number describe the current points and transform, so a
    // caller that compares versions sees a change even if no other query has run since.
    EnsureBuilt();
    return _buildVersion;
}

void SplinePath::EnsureBuilt() const {
    uint64_t version = GetTransform().Version();
    // The transform is polled by version here, so moving the object needs no call to MarkDirty.
    if (_dirty || version != _builtTransformVersion) {
        _builtTransformVersion = version;
        Build();
    }
}

void SplinePath::Build() const {
    // Cleared ahead of the early return below; otherwise a path with too few points would rebuild
    // and log at every query.
    _dirty = false;
    ++_buildVersion;
    _segments.clear();
    _distances.clear();
    _samplePositions.clear();
    _slopes.clear();
    _invSpans.clear();
    _pieceInvLength2.clear();
    _chunks.clear();
    _grid.clear();
    _length = 0.0;
    const Transform& t = GetTransform();
    _fallback = _points.empty() ? t.Position() : t.TransformPoint(_points.front().position);
    if (_points.size() < 2) {
        Log::Warning("Spline path needs at least two points; it has " + std::to_string(_points.size()),
                     &GetObject());
        return;
    }
    // Held for the life of these tables, because queries use it to index them. A new
    // samplesPerSegment therefore takes effect at the next rebuild, not before.
    _perSegment = std::clamp(samplesPerSegment, 2, 256);

    std::vector<glm::vec3> p(_points.size());
    std::vector<glm::vec3> n(_points.size());
    for (size_t i = 0; i < _points.size(); ++i) {
        p[i] = t.TransformPoint(_points[i].position);
        n[i] = SafeNormalize(t.TransformDirection(_points[i].normal), {0, 1, 0});
    }

    const size_t count = p.size();
    _segments.reserve(count - 1);
    for (size_t i = 0; i + 1 < count; ++i) {
        glm::vec3 p1 = p[i], p2 = p[i + 1];
        // For two points at 0 and 4 the phantoms are -4 and 8. Each d is then 2, m1 and m2 are
        // both 4, and c and d come out 0, which leaves a straight line at constant speed.
        glm::vec3 p0 = i > 0 ? p[i - 1] : 2.0f * p1 - p2;
        glm::vec3 p3 = i + 2 < count ? p[i + 2] : 2.0f * p2 - p1;
        // Centripetal knot spacing: square roots of the chord lengths.
        const float eps = 1e-4f;
        // The floor keeps the divisions below finite when neighbouring points coincide.
        float d0 = std::max(std::sqrt(glm::length(p1 - p0)), eps);
        float d1 = std::max(std::sqrt(glm::length(p2 - p1)), eps);
        float d2 = std::max(std::sqrt(glm::length(p3 - p2)), eps);
        Segment s{};
        s.a = p1;
        // Coincident points become a constant segment of zero length. It is stored all the same,
        // so that segment i still starts at point i.
        if (glm::length(p2 - p1) < 1e-7f) {
            s.b = s.c = s.d = glm::vec3(0.0f);
        } else {
            // End tangents for the uneven knot spacing, multiplied by d1 so that they apply to a
            // parameter running from 0 to 1 across the segment.
            glm::vec3 m1 = d1 * ((p1 - p0) / d0 - (p2 - p0) / (d0 + d1) + (p2 - p1) / d1);
            glm::vec3 m2 = d1 * ((p2 - p1) / d1 - (p3 - p1) / (d1 + d2) + (p3 - p2) / d2);
            s.b = m1;
            // Hermite form rewritten as a polynomial: at u = 1, a + b + c + d gives p2 and b + 2c
            // + 3d gives m2, so position and tangent meet the given ends.
            s.c = -3.0f * p1 - 2.0f * m1 + 3.0f * p2 - m2;
            s.d = 2.0f * p1 + m1 - 2.0f * p2 + m2;
        }
        s.up0 = n[i];
        s.up1 = n[i + 1];
        s.size0 = _points[i].size;
        s.size1 = _points[i + 1].size;
        _segments.push_back(s);
    }

    // Sample lengths by 3-point Gauss-Legendre on the speed |C'(u)|: exact enough that the
    // percent stays proportional to arc length on tight bends.
    const int per = _perSegment;
    const double gx = std::sqrt(3.0 / 5.0);
    _distances.reserve(_segments.size() * per + 1);
    _samplePositions.reserve(_segments.size() * per + 1);
    double total = 0.0;
    // The leading 0 makes interval k run from _distances[k] to _distances[k + 1], and the samples
    // of segment i start at index i * per. Locate, DistanceAt and Project rely on this layout.
    _distances.push_back(0.0);
    _samplePositions.push_back(_segments.front().a);
    for (const Segment& s : _segments) {
        auto speed = [&s](double u) {
            float uf = static_cast<float>(u);
            return static_cast<double>(glm::length(s.b + uf * (2.0f * s.c + 3.0f * uf * s.d)));
        };
        for (int k = 0; k < per; ++k) {
            double u0 = double(k) / per, u1 = double(k + 1) / per;
            double mid = 0.5 * (u0 + u1), half = 0.5 * (u1 - u0);
            // The weights add up to 2 and half scales them to the interval's width. At a constant
            // speed of 4 with 16 samples, half is 1/32 and len is 2 * 4 / 32 = 0.25.
            double len = half * (5.0 / 9.0 * speed(mid - half * gx) + 8.0 / 9.0 * speed(mid) +
                                 5.0 / 9.0 * speed(mid + half * gx));
            total += len;
            _distances.push_back(total);
            // dτ/dσ at both ends (τ: share of the interval in parameter, σ: in distance), kept
            // within 3 so the cubic stays monotonic.
            auto slope = [&](double u) {
                // v is the length the interval would have if the speed at u held throughout. With
                // len 0.25 and v 0.125 the slope is 2: where the curve is slow, the parameter must
                // advance faster per unit of distance. An end with almost no speed falls back to
                // the linear slope 1.
                double v = speed(u) * (u1 - u0);
                return float(v > 1e-12 ? std::clamp(len / v, 0.0, 3.0) : 1.0);
            };
            _slopes.push_back({slope(u0), slope(u1)});
            // A zero here makes Locate stay at the start of an empty interval instead of dividing
            // by zero.
            _invSpans.push_back(len > 0.0 ? 1.0 / len : 0.0);
            float uf = static_cast<float>(u1);
            _samplePositions.push_back(s.a + uf * (s.b + uf * (s.c + uf * s.d)));
        }
    }
    _length = total;
    _segmentsPerSample = 1.0 / per;

    // Evenly spaced distance cells, each naming the interval it starts in, so that a percent
    // finds its interval in a step or two instead of a binary search.
    const size_t intervals = _distances.size() - 1;
    _grid.assign(intervals, 0);
    _cellsPerUnit = total > 0.0 ? double(intervals) / total : 0.0;
    // k is carried from cell to cell because the cell starts only increase, so filling the grid is
    // one pass. For distances 0, 1, 4 the two cells start at 0 and 2 and hold intervals 0 and 1.
    size_t k = 0;
    for (size_t cell = 0; cell < intervals; ++cell) {
        double at = total * double(cell) / double(intervals);
        while (k + 1 < intervals && _distances[k + 1] <= at) ++k;
        _grid[cell] = uint32_t(k);
    }

    _pieceInvLength2.resize(_samplePositions.size() - 1);
    for (size_t k = 0; k + 1 < _samplePositions.size(); ++k) {
        glm::vec3 ab = _samplePositions[k + 1] - _samplePositions[k];
        float ab2 = glm::dot(ab, ab);
        // A piece of no length stores 0, which makes Project use its start point.
        _pieceInvLength2[k] = ab2 > 0.0f ? 1.0f / ab2 : 0.0f;
    }
    _chunks.reserve(_segments.size());
    for (size_t seg = 0; seg < _segments.size(); ++seg) {
        glm::vec3 lo(std::numeric_limits<float>::max()), hi(-std::numeric_limits<float>::max());
        // Runs up to and including per, since a segment's last sample is also the first of the
        // next one. The sphere encloses the samples, which is what the polyline search in Project
        // needs, not necessarily the curve between them.
        for (int k = 0; k <= per; ++k) {
            lo = glm::min(lo, _samplePositions[seg * per + k]);
            hi = glm::max(hi, _samplePositions[seg * per + k]);
        }
        Chunk c{};
        c.center = 0.5f * (lo + hi);
        c.radius = 0.0f;
        for (int k = 0; k <= per; ++k)
            c.radius = std::max(c.radius, glm::length(_samplePositions[seg * per + k] - c.center));
        _chunks.push_back(c);
    }
    // Spheres around runs of chunks, so that a projection onto a long track skips whole runs.
    _groups.clear();
    // The last group may be short: 10 segments make groups of 8 and 2. Each radius reaches the far
    // side of every member sphere, so a group's bound cannot exceed a member's except by rounding.
    for (size_t first = 0; first < _chunks.size(); first += kChunksPerGroup) {
        const size_t last = std::min(first + kChunksPerGroup, _chunks.size());
        glm::vec3 lo(std::numeric_limits<float>::max()), hi(-std::numeric_limits<float>::max());
        for (size_t c = first; c < last; ++c) {
            lo = glm::min(lo, _chunks[c].center - glm::vec3(_chunks[c].radius));
            hi = glm::max(hi, _chunks[c].center + glm::vec3(_chunks[c].radius));
        }
        Chunk g{};
        g.center = 0.5f * (lo + hi);
        for (size_t c = first; c < last; ++c)
            g.radius = std::max(g.radius, glm::length(_chunks[c].center - g.center) + _chunks[c].radius);
        _groups.push_back(g);
    }
}

double SplinePath::Clamp01(double percent) const {
    if (!(percent > 0.0)) return 0.0;  // also NaN
    return percent > 1.0 ? 1.0 : percent;
}

// Needs built tables with at least one segment and a positive length; the callers check both
// first.
void SplinePath::Locate(double distance, int& segment, float& u) const {
    const size_t intervals = _distances.size() - 1;
    double cellF = distance * _cellsPerUnit;
    // The full length lands one past the last cell, so the index is capped. The cell only gives a
    // starting interval: with distances 0, 1, 4, a distance of 1.5 falls in cell 0, and the loop
    // below steps on to interval 1.
    size_t cell = cellF > 0.0 ? std::min(static_cast<size_t>(cellF), intervals - 1) : 0;
    size_t k = _grid[cell];
    while (k + 1 < intervals && _distances[k + 1] <= distance) ++k;
    double sigma = std::clamp((distance - _distances[k]) * _invSpans[k], 0.0, 1.0);
    double f = IntervalParameter(k, sigma);
    // Position counted in segments: with 16 samples, k = 19 and f = 0.25 give 19.25 / 16 = 1.203,
    // so segment 1 at u = 0.203. At the path's end g equals the segment count, and the cap below
    // turns that into the last segment at u = 1.
    double g = (double(k) + f) * _segmentsPerSample;
    int seg = std::min(static_cast<int>(g), static_cast<int>(_segments.size()) - 1);
    segment = seg;
    u = static_cast<float>(std::clamp(g - seg, 0.0, 1.0));
}

// Cubic Hermite from 0 to 1 across the interval, with the given slopes at its ends. Slopes of 1
// and 1 reduce it to s itself.
double SplinePath::IntervalParameter(size_t k, double s) const {
    const double m0 = _slopes[k].x, m1 = _slopes[k].y;
    const double s2 = s * s, s3 = s2 * s;
    return (s3 - 2.0 * s2 + s) * m0 + (-2.0 * s3 + 3.0 * s2) + (s3 - s2) * m1;
}

// The derivative of IntervalParameter, which DistanceAt divides by in its Newton steps; the two
// formulas have to change together.
double SplinePath::IntervalSlope(size_t k, double s) const {
    const double m0 = _slopes[k].x, m1 = _slopes[k].y;
    const double s2 = s * s;
    return (3.0 * s2 - 4.0 * s + 1.0) * m0 + (-6.0 * s2 + 6.0 * s) + (3.0 * s2 - 2.0 * s) * m1;
}

// The inverse of Locate, through the same cubic, so that a projected percent evaluates back to the
// point it came from, up to rounding and the limits of the iteration.
double SplinePath::DistanceAt(int segment, float u) const {
    const size_t intervals = _distances.size() - 1;
    double g = (double(segment) + double(u)) * _perSegment;
    // A parameter of 1 falls into the next segment's first interval with tau 0, which is the same
    // distance. On the last segment the cap keeps the final interval, with tau 1.
    size_t k = g <= 0.0 ? 0 : std::min(static_cast<size_t>(g), intervals - 1);
    double tau = std::clamp(g - double(k), 0.0, 1.0);
    // Invert the interval's cubic by Newton steps (it is monotonic, start from the linear guess).
    double sigma = tau;
    for (int i = 0; i < 6; ++i) {
        double slope = IntervalSlope(k, sigma);
        // Where the cubic is almost flat a step would be huge, so the current guess is kept.
        if (!(slope > 1e-9)) break;
        double next = std::clamp(sigma - (IntervalParameter(k, sigma) - tau) / slope, 0.0, 1.0);
        if (std::abs(next - sigma) < 1e-12) break;
        sigma = next;
    }
    return _distances[k] + sigma * (_distances[k + 1] - _distances[k]);
}

SplineSample SplinePath::SampleAt(int segment, float u, double percent, bool withRotation) const {
    // Worked in locals and stored once: reading back 12-byte fields just written stalls.
    const Segment& s = _segments[segment];
    const glm::vec3 position = s.a + u * (s.b + u * (s.c + u * s.d));
    const glm::vec3 tangent = s.b + u * (2.0f * s.c + 3.0f * u * s.d);
    const float t2 = glm::dot(tangent, tangent);
    // Where the tangent vanishes the chord stands in, since b + c + d is the segment's end minus
    // its start. A segment of coincident points has no chord either and faces +Z.
    const glm::vec3 forward = t2 > 1e-20f ? tangent * InvSqrt(t2) : SafeNormalize(s.b + s.c + s.d, {0, 0, 1});
    // The blended normal is neither unit length nor perpendicular in general; PerpendicularUp
    // makes it both, and the cross product below is then unit length too.
    const glm::vec3 up = PerpendicularUp(forward, s.up0 + (s.up1 - s.up0) * u);
    const glm::vec3 right = glm::cross(up, forward);
    SplineSample out;
    out.percent = percent;
    out.position = position;
    out.forward = forward;
    out.up = up;
    out.right = right;
    out.size = s.size0 + (s.size1 - s.size0) * u;
    // Columns right, up, forward: the rotation taking +X, +Y, +Z onto the path's frame.
    if (withRotation) out.rotation = BasisToQuat(right, up, forward);
    return out;
}

// Answers for a path without length: too few points, or points that all coincide. Forward keeps
// its default +Z, and only the up direction can come from the first point's normal.
SplineSample SplinePath::Degenerate(double percent) const {
    SplineSample out;
    out.percent = percent;
    out.position = _segments.empty() ? _fallback : _segments.front().a;
    if (!_segments.empty()) out.up = PerpendicularUp(out.forward, _segments.front().up0);
    out.right = glm::cross(out.up, out.forward);
    out.rotation = Math::LookRotation(out.forward, out.up);
    return out;
}

SplineSample SplinePath::Evaluate(double percent) const {
    EnsureBuilt();
    percent = Clamp01(percent);
    if (_segments.empty() || _length <= 0.0) return Degenerate(percent);
    int seg;
    float u;
    Locate(percent * _length, seg, u);
    return SampleAt(seg, u, percent, true);
}

SplineSample SplinePath::EvaluateFrame(double percent) const {
    EnsureBuilt();
    percent = Clamp01(percent);
    if (_segments.empty() || _length <= 0.0) return Degenerate(percent);
    int seg;
    float u;
    Locate(percent * _length, seg, u);
    return SampleAt(seg, u, percent, false);
}

glm::vec3 SplinePath::EvaluatePosition(double percent) const {
    EnsureBuilt();
    if (_segments.empty() || _length <= 0.0) return _segments.empty() ? _fallback : _segments.front().a;
    int seg;
    float u;
    Locate(Clamp01(percent) * _length, seg, u);
    const Segment& s = _segments[seg];
    return s.a + u * (s.b + u * (s.c + u * s.d));
}

double SplinePath::Length() const {
    EnsureBuilt();
    return _length;
}

double SplinePath::Length(double from, double to) const {
    return (Clamp01(to) - Clamp01(from)) * Length();
}

double SplinePath::Travel(double from, double distance) const {
    double length = Length();
    if (length <= 0.0) return Clamp01(from);
    // The start is clamped before the move is added. On a path of length 10, going 2 units from
    // -0.5 reaches 0.2, where clamping only the sum would give 0.
    return Clamp01(Clamp01(from) + distance / length);
}

double SplinePath::Project(const glm::vec3& q) const {
    EnsureBuilt();
    if (_segments.empty() || _length <= 0.0) return 0.0;
    const int per = _perSegment;

    // Seed with the segment whose bounding sphere is nearest (the first such), then visit, in
    // order, only segments whose sphere could hold something closer than the best so far. A run
    // of segments whose own sphere is further than that is passed over whole: a group's bound is
    // below each of its segments', so nothing it skips could have been the seed or nearer.
    auto chunkBound = [&](size_t c) { return glm::length(q - _chunks[c].center) - _chunks[c].radius; };
    // Less a millimetre, so that rounding never lets a group's bound pass one of its segments'.
    auto groupBound = [&](size_t g) { return glm::length(q - _groups[g].center) - _groups[g].radius - 1e-3f; };
    size_t seed = 0;
    float seedBound = std::numeric_limits<float>::max();
    for (size_t g = 0; g < _groups.size(); ++g) {
        if (groupBound(g) > seedBound) continue;
        for (size_t c = g * kChunksPerGroup, end = std::min(c + kChunksPerGroup, _chunks.size()); c < end; ++c)
            if (const float bound = chunkBound(c); bound < seedBound) seedBound = bound, seed = c;
    }
    float best2 = std::numeric_limits<float>::max();
    float bestDist = std::numeric_limits<float>::max();
    size_t bestK = 0;
    float bestT = 0.0f;
    auto scan = [&](size_t chunk) {
        size_t k0 = chunk * per;
        for (size_t k = k0; k < k0 + per; ++k) {
            glm::vec3 a = _samplePositions[k], ab = _samplePositions[k + 1] - a;
            // The share along the piece at which q projects, clamped so that points beyond either
            // end measure to that end.
            float t = std::clamp(glm::dot(q - a, ab) * _pieceInvLength2[k], 0.0f, 1.0f);
            glm::vec3 d = a + ab * t - q;
            float d2 = glm::dot(d, d);
            // The strict comparison keeps the piece scanned first when two are equally near.
            if (d2 < best2) best2 = d2, bestK = k, bestT = t;
        }
        bestDist = std::sqrt(best2);
    };
    // Scanning the seed first gives bestDist a real value, without which the loop below could skip
    // nothing.
    scan(seed);
    for (size_t g = 0; g < _groups.size(); ++g) {
        if (groupBound(g) > bestDist) continue;
        for (size_t c = g * kChunksPerGroup, end = std::min(c + kChunksPerGroup, _chunks.size()); c < end; ++c)
            if (c != seed && chunkBound(c) <= bestDist) scan(c);
    }

    // Newton steps on the true curve around the polyline's answer.
    int seg = static_cast<int>(bestK / per);
    const Segment& s = _segments[seg];
    // With 16 samples, piece 35 and bestT 0.5 give segment 2 and u0 = 3.5 / 16 = 0.219.
    float u0 = (float(bestK % per) + bestT) / per;
    // One sample to either side, within the segment, so a Newton step cannot jump to another bend.
    float lo = std::max(0.0f, u0 - 1.0f / per), hi = std::min(1.0f, u0 + 1.0f / per);
    auto curveDist2 = [&](float u) {
        glm::vec3 d = s.a + u * (s.b + u * (s.c + u * s.d)) - q;
        return glm::dot(d, d);
    };
    float u = u0;
    for (int i = 0; i < 4; ++i) {
        glm::vec3 c = s.a + u * (s.b + u * (s.c + u * s.d)) - q;
        glm::vec3 d1 = s.b + u * (2.0f * s.c + 3.0f * u * s.d);
        glm::vec3 d2 = 2.0f * s.c + 6.0f * u * s.d;
        // f is half the derivative of the squared distance and fp is the derivative of f. Where fp
        // is not positive the distance does not curve upwards, and a step could head for a
        // maximum, so the loop stops.
        float f = glm::dot(d1, c);
        float fp = glm::dot(d2, c) + glm::dot(d1, d1);
        if (!(fp > 1e-12f)) break;
        float next = std::clamp(u - f / fp, lo, hi);
        if (std::abs(next - u) < 1e-7f) {
            u = next;
            break;
        }
        u = next;
    }
    // Newton finds a point where the distance is level, not necessarily a nearer one, so the
    // polyline's answer is restored if it was closer.
    if (curveDist2(u) > curveDist2(u0)) u = u0;
    return Clamp01(DistanceAt(seg, u) / _length);
}

}  // namespace Platform
