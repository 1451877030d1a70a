#include "gameplay/ClearView.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/core/Screen.h"
#include "platform/render/Camera.h"

namespace Punchrun {

bool ClearView::SegmentHitsBox(const glm::vec3& a, const glm::vec3& b, const glm::vec3& min, const glm::vec3& max) {
    // Slabs: the part of the segment (0..1) inside each pair of faces, intersected.
    float enter = 0.0f, leave = 1.0f;
    const glm::vec3 d = b - a;
    for (int axis = 0; axis < 3; ++axis) {
        if (std::abs(d[axis]) < 1e-8f) {
            if (a[axis] < min[axis] || a[axis] > max[axis]) return false;
            continue;
        }
        float t0 = (min[axis] - a[axis]) / d[axis], t1 = (max[axis] - a[axis]) / d[axis];
        if (t0 > t1) std::swap(t0, t1);
        enter = std::max(enter, t0);
        leave = std::min(leave, t1);
        if (enter > leave) return false;
    }
    return true;
}

namespace {

// The world box of a renderer's mesh.
bool WorldBox(const Platform::MeshRenderer& r, glm::vec3& min, glm::vec3& max) {
    if (!r.mesh) return false;
    const Platform::Bounds& local = r.mesh->GetBounds();
    const glm::mat4& m = r.GetTransform().LocalToWorld();
    min = glm::vec3(std::numeric_limits<float>::max());
    max = glm::vec3(std::numeric_limits<float>::lowest());
    for (int corner = 0; corner < 8; ++corner) {
        const glm::vec3 p((corner & 1) ? local.max.x : local.min.x, (corner & 2) ? local.max.y : local.min.y,
                          (corner & 4) ? local.max.z : local.min.z);
        const glm::vec3 w = glm::vec3(m * glm::vec4(p, 1.0f));
        min = glm::min(min, w);
        max = glm::max(max, w);
    }
    return true;
}

// Whether any of the box shows on the screen (a box reaching behind the camera counts).
// `screen` is the camera's projection, taken once a frame: every corner of every blocker goes
// through the same two matrices.
bool InView(const Platform::Camera::ScreenProjection& screen, float nearClip, const glm::vec3& min,
            const glm::vec3& max) {
    glm::vec2 low(std::numeric_limits<float>::max()), high(std::numeric_limits<float>::lowest());
    for (int corner = 0; corner < 8; ++corner) {
        const glm::vec3 c((corner & 1) ? max.x : min.x, (corner & 2) ? max.y : min.y, (corner & 4) ? max.z : min.z);
        const glm::vec3 p = screen.ToScreen(c);
        if (p.z <= nearClip) return true;
        low = glm::min(low, glm::vec2(p));
        high = glm::max(high, glm::vec2(p));
    }
    return high.x >= 0.0f && high.y >= 0.0f && low.x <= screen.size.x && low.y <= screen.size.y;
}

}  // namespace

bool ClearView::CachedWorldBox(size_t slot, Platform::MeshRenderer& r, glm::vec3& min, glm::vec3& max) {
    if (!r.mesh) return false;
    if (slot >= _boxes.size()) _boxes.resize(slot + 1);
    Box& box = _boxes[slot];
    const Platform::Bounds& local = r.mesh->GetBounds();
    const Platform::Transform& t = r.GetTransform();
    const uint64_t version = t.Version();
    const bool same = box.renderer.TryGet() == &r && box.mesh == r.mesh.get() && box.localMin == local.min &&
                      box.localMax == local.max;
    // The gate stands on a line placed on the track every frame: its transform is set again
    // (a new version) to the same matrix.
    if (!same || (box.transformVersion != version && box.toWorld != t.LocalToWorld())) {
        box.renderer = Platform::Ref<Platform::MeshRenderer>(r);
        box.mesh = r.mesh.get();
        box.localMin = local.min;
        box.localMax = local.max;
        box.toWorld = t.LocalToWorld();
        WorldBox(r, box.min, box.max);
    }
    box.transformVersion = version;
    min = box.min;
    max = box.max;
    return true;
}

void ClearView::LateFrameStep() {
    // What was hidden comes back unless it still stands in the way.
    for (auto& r : _hidden)
        if (Platform::MeshRenderer* renderer = r.TryGet()) renderer->SetEnabled(true);
    _hidden.clear();
    const Platform::Camera* camera = Platform::Camera::MainOf(GetWorld());
    if (!camera || !target) return;
    const glm::vec3 eye = camera->GetTransform().Position();
    const glm::vec3 feet = target->Position();
    const glm::vec3 up(0.0f, targetHeight, 0.0f);
    const glm::vec3 points[] = {feet + up * 0.15f, feet + up * 0.5f, feet + up};
    const glm::vec3 forward = camera->GetTransform().Forward();
    const float playerDepth = glm::dot(feet - eye, forward);
    const Platform::Camera::ScreenProjection screen = camera->ProjectionFor(
        {static_cast<float>(Platform::Screen::Width()), static_cast<float>(Platform::Screen::Height())});
    size_t slot = 0;
    for (const auto& blocker : blockers) {
        const Platform::Object* o = blocker.TryGet();
        if (!o) continue;
        o->GetComponentsInChildren(_renderers);
        for (Platform::MeshRenderer* r : _renderers) {
            glm::vec3 min, max;
            if (!r->IsEnabled() || !CachedWorldBox(slot++, *r, min, max)) continue;
            min -= glm::vec3(margin);
            max += glm::vec3(margin);
            // The player inside the box (walking through the gate) does not hide it.
            bool between = false;
            for (const glm::vec3& p : points)
                between = between || (SegmentHitsBox(eye, p, min, max) &&
                                      !(glm::all(glm::greaterThanEqual(p, min)) && glm::all(glm::lessThanEqual(p, max))));
            // Nearer than the player and not behind the camera: between them in depth.
            float nearest = std::numeric_limits<float>::max(), farthest = std::numeric_limits<float>::lowest();
            for (int corner = 0; corner < 8; ++corner) {
                const glm::vec3 c((corner & 1) ? max.x : min.x, (corner & 2) ? max.y : min.y,
                                  (corner & 4) ? max.z : min.z);
                const float depth = glm::dot(c - eye, forward);
                nearest = std::min(nearest, depth);
                farthest = std::max(farthest, depth);
            }
            between = between || (farthest > 0.0f && nearest < playerDepth && InView(screen, camera->nearClip, min, max));
            if (between) {
                r->SetEnabled(false);
                _hidden.emplace_back(*r);
            }
        }
    }
}

}  // namespace Punchrun
