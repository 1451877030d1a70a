/*
 * Each step picks the active virtual camera with the highest priority and writes its pose, or an
 * eased mix on the way to it, to this object's transform and to its Camera's field of view if it
 * has one. The last pose shown is kept between steps, so a switch in the middle of a blend carries
 * on from what is on screen. Enabling and disabling add the brain to the world's CameraSystem and
 * remove it.
 */
#include "platform/camera/CameraBrain.h"

#include <algorithm>

#include "platform/camera/CameraSystem.h"
#include "platform/core/Object.h"
#include "platform/core/Transform.h"
#include "platform/core/World.h"
#include "platform/render/Camera.h"

namespace Platform {

namespace {

CameraPose Mix(const CameraPose& a, const CameraPose& b, float t) {
    CameraPose out;
    out.position = a.position + (b.position - a.position) * t;
    out.rotation = glm::normalize(glm::slerp(a.rotation, b.rotation, t));
    out.fieldOfView = a.fieldOfView + (b.fieldOfView - a.fieldOfView) * t;
    return out;
}

}  // namespace

float CameraBrain::BlendProgress() const {
    // Linear share of the time, not the eased weight: 0.5 s into a 2 s blend gives 0.25.
    if (!_blending || !(_duration > 0.0f)) return 1.0f;
    return std::clamp(_elapsed / _duration, 0.0f, 1.0f);
}

void CameraBrain::Enabled() {
    GetWorld().EnsureSystem<CameraSystem>(Slots::CameraBrain).AddBrain(*this);
}

void CameraBrain::Disabled() {
    if (auto* s = GetWorld().GetSystem<CameraSystem>()) s->RemoveBrain(*this);
}

void CameraBrain::EngineStep(World& world) {
    auto* system = world.GetSystem<CameraSystem>();
    if (!system) return;
    VirtualCamera* best = nullptr;
    system->ForEachCamera([&best](VirtualCamera* c) {
        if (!c->IsActiveAndEnabled()) return;
        // On equal priority the larger LiveSince wins; a full tie keeps the camera visited first.
        if (!best || c->priority > best->priority ||
            (c->priority == best->priority && c->LiveSince() > best->LiveSince()))
            best = c;
    });
    // With no candidate the last pose stays and a running blend pauses, since _elapsed does not
    // advance.
    if (!best) return;

    VirtualCamera* current = _live.TryGet();
    if (best != current) {
        if (!_hasOutput || !(blendTime > 0.0f)) {
            _blending = false;
        } else {
            // From a blend in progress (or a camera that is gone) start from the shown pose.
            _from = (_blending || !current) ? Ref<VirtualCamera>() : Ref<VirtualCamera>(current);
            _fromPose = _output;
            _blending = true;
            _elapsed = 0.0f;
            _duration = blendTime;
        }
        _live = best;
    }

    const float dt = ignoreTimeScale ? world.Time().unscaledDeltaTime : world.Time().deltaTime;
    if (_blending) {
        // While the outgoing camera stays active the blend follows its movement; after that its
        // last pose is held.
        if (VirtualCamera* from = _from.TryGet(); from && from->IsActiveAndEnabled())
            _fromPose = from->State();
        _elapsed += dt;
        float t = std::clamp(_elapsed / _duration, 0.0f, 1.0f);
        // Smoothstep, with zero slope at both ends: t = 0.25 gives about 0.156.
        float eased = t * t * (3.0f - 2.0f * t);
        _output = Mix(_fromPose, best->State(), eased);
        if (t >= 1.0f) {
            _blending = false;
            _from.Reset();
        }
    } else {
        _output = best->State();
    }
    _hasOutput = true;

    GetTransform().SetPositionAndRotation(_output.position, _output.rotation);
    if (Camera* camera = GetObject().GetComponent<Camera>()) camera->fieldOfView = _output.fieldOfView;
}

}  // namespace Platform
