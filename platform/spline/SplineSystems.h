#pragma once
// The engine systems that run path users in frame step 6 (followers, then positioners, then
// projectors) and rebuild path meshes in step 9. Components join their system in Enabled and
// leave in Disabled; a system holds weak references, so a destroyed component is never touched.
//
// The component types are only declared here. Each system is instantiated once, explicitly, in
// its component's .cpp, where the type is complete; every other file sees the extern declarations
// below and instantiates nothing. (Otherwise a file could instantiate Step, a virtual member, for
// a component it never included: g++ lets that pass, clang rightly does not.)
#include <algorithm>
#include <vector>

#include "platform/core/Ref.h"
#include "platform/core/World.h"

namespace Platform {

template <class C>
class PathUserSystem : public EngineSystem {
public:
    void Add(C& c) {
        for (auto& r : _list)
            if (r.TryGet() == &c) return;
        _list.emplace_back(&c);
    }
    void Remove(C& c) {
        for (auto& r : _list)
            if (r.Raw() == &c) r.Reset();
        _needsCompact = true;
    }
    size_t Count() const { return _list.size(); }

    void Step(World& world) override;
    void ObjectsDestroyed(World&) override { Compact(); }

private:
    void Compact() {
        _list.erase(std::remove_if(_list.begin(), _list.end(), [](const Ref<C>& r) { return !r.Alive(); }),
                    _list.end());
        _needsCompact = false;
    }

    std::vector<Ref<C>> _list;
    bool _needsCompact = false;
};

// Defined outside the class so that it is not inline: the extern declarations then keep it out of
// every file but the one that instantiates it.
template <class C>
void PathUserSystem<C>::Step(World& world) {
    // Index loop: a step may add users (they run from this frame on).
    for (size_t i = 0; i < _list.size(); ++i)
        if (C* c = _list[i].TryGet()) c->EngineStep(world);
    if (_needsCompact) Compact();
}

class SplineFollower;
class SplinePositioner;
class SplineProjector;
class PathMesh;
extern template class PathUserSystem<SplineFollower>;
extern template class PathUserSystem<SplinePositioner>;
extern template class PathUserSystem<SplineProjector>;
extern template class PathUserSystem<PathMesh>;
struct SplineFollowerSystem : PathUserSystem<SplineFollower> {};
struct SplinePositionerSystem : PathUserSystem<SplinePositioner> {};
struct SplineProjectorSystem : PathUserSystem<SplineProjector> {};
struct PathMeshSystem : PathUserSystem<PathMesh> {};

}  // namespace Platform
