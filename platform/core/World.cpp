#include "platform/core/World.h"

#include <algorithm>
#include <cassert>

namespace Platform {
namespace {
World* g_current = nullptr;
}

void MainThreadQueue::Post(std::function<void()> work) {
    std::lock_guard lock(_mutex);
    _work.push_back(std::move(work));
}

void MainThreadQueue::RunAll() {
    std::vector<std::function<void()>> work;
    {
        std::lock_guard lock(_mutex);
        work.swap(_work);
    }
    for (auto& w : work) {
        try {
            w();
        } catch (const std::exception& e) {
            Log::Error(std::string("Work posted to the main thread failed: ") + e.what());
        }
    }
}

World::World() {
    _survivors = &CreateScene("DontDestroyOnLoad");
    _survivors->survivors = true;
    _activeScene = &CreateScene("Untitled");
    _previousCurrent = g_current;
    g_current = this;
}

World::~World() {
    // Components go before systems: a component may still talk to its system while it is torn down.
    _routines.clear();
    _components.clear();
    _markedComponents.clear();
    _markedObjects.clear();
    _typeIndexByInfo.clear();
    _typeIndex.clear();
    _pendingFirstFrame.clear();
    _objects.clear();
    _tagged.clear();
    _systems.clear();
    if (g_current == this) g_current = _previousCurrent;
}

World& World::Current() {
    if (!g_current) throw std::logic_error("no World exists");
    return *g_current;
}

bool World::HasCurrent() { return g_current != nullptr; }

// ---- The frame ---------------------------------------------------------------------------

void World::Tick(float dt) {
    if (!(dt >= 0.0f)) dt = 0.0f;
    RunSystems(Stage::Input);

    float unscaled = std::min(dt, _time.maximumDeltaTime);
    _time.unscaledDeltaTime = unscaled;
    _time.deltaTime = unscaled * _time.timeScale;
    _time.time += _time.deltaTime;
    _time.unscaledTime += unscaled;
    _time.realtimeSinceStartup += dt;
    ++_time.frameCount;

    RunSystems(Stage::Physics);
    RunFirstFrames();
    RunHook(Hook::FrameStep);
    RunSystems(Stage::EngineUpdate);
    ResumeRoutines();
    RunHook(Hook::LateFrameStep);
    RunSystems(Stage::LateEngine);
    RunSystems(Stage::Render);
    EndOfFrame();
}

void World::RunSystems(Stage stage) {
    for (size_t i = 0; i < _systems.size(); ++i)
        if (_systems[i].slot.stage == stage) _systems[i].system->Step(*this);
}

void World::RunFirstFrames() {
    if (_pendingFirstFrame.empty() || _firstFramesEpoch == _activityEpoch) return;
    // Taken before the hooks run: what they enable or add is looked at again next frame.
    _firstFramesEpoch = _activityEpoch;
    // In place: the waiting ones (inactive objects can wait a whole level) move down to the front
    // in their order, and components added during these hooks, appended past the n taken here,
    // get their first frame next frame, after them. Indexed, as a hook may grow the list.
    const size_t n = _pendingFirstFrame.size();
    size_t kept = 0;
    for (size_t i = 0; i < n; ++i) {
        Component* c = _pendingFirstFrame[i];
        if (c->_destroyPending || c->_object->_destroyPending) continue;
        if (!c->_createdDone || !c->IsActiveAndEnabled()) {
            _pendingFirstFrame[kept++] = c;
            continue;
        }
        c->_firstFrameDone = true;
        if (c->UsesHook(Hook::FirstFrame)) Dispatch(*c, Hook::FirstFrame, [c] { c->FirstFrame(); });
    }
    _pendingFirstFrame.erase(_pendingFirstFrame.begin() + static_cast<std::ptrdiff_t>(kept),
                             _pendingFirstFrame.begin() + static_cast<std::ptrdiff_t>(n));
}

void World::RunHook(Hook hook) {
    const int slot = hook == Hook::FrameStep ? 0 : 1;
    std::vector<Component*>& users = _hookUsers[slot];
    if (_hookUsersStale[slot]) {
        users.clear();
        for (Component* c : _components)
            if (c->UsesHook(hook)) users.push_back(c);
        _hookUsersStale[slot] = false;
    }
    // Components attached by a hook wait for the next frame, as they always have: they join the
    // end of the list, past the n taken here. It never shrinks before the end of the frame.
    const size_t n = users.size();
    for (size_t i = 0; i < n && i < users.size(); ++i) {
        Component* c = users[i];
        if (!c->_firstFrameDone || !c->UsesHook(hook) || !c->_enabled || !c->_object->_activeInHierarchy) continue;
        try {
            if (hook == Hook::FrameStep)
                c->FrameStep();
            else
                c->LateFrameStep();
        } catch (const std::exception& e) {
            ReportHookFailure(*c, hook, e);
        }
        if (!c->UsesHook(hook)) _hookUsersStale[slot] = true;  // its hook was the empty default
    }
}

void World::ReportHookFailure(Component& c, Hook hook, const std::exception& e) {
    uint32_t bit = 1u << static_cast<unsigned>(hook);
    if (c._reportedMissing & bit) return;
    c._reportedMissing |= bit;
    const bool missing = dynamic_cast<const MissingReference*>(&e) != nullptr;
    Log::Error(std::string(missing ? "MissingReference" : "Exception") + " in " + c.TypeName() + "." + HookName(hook) +
                   " on '" + c._object->Path() + "': " + e.what(),
               c._object);
}

// ---- Routines ----------------------------------------------------------------------------

RoutineId World::StartRoutine(Component& owner, Routine routine) {
    if (!routine.Valid()) return 0;
    routine.Resume();
    if (auto error = routine.Error()) {
        try {
            std::rethrow_exception(error);
        } catch (const std::exception& e) {
            Log::Error("Routine in " + owner.TypeName() + " on '" + owner._object->Path() + "' failed: " + e.what(),
                       owner._object);
        } catch (...) {
            Log::Error("Routine in " + owner.TypeName() + " on '" + owner._object->Path() + "' failed", owner._object);
        }
        return 0;
    }
    if (routine.Done()) return 0;
    RoutineId id = _nextRoutineId++;
    _routines.push_back(RoutineEntry{id, &owner, std::move(routine)});
    return id;
}

void World::StopRoutine(RoutineId id) {
    for (auto& r : _routines)
        if (r.id == id) r.owner = nullptr;  // removed after the resume loop: it may be running now
}

void World::StopRoutines(const Component& owner) {
    for (auto& r : _routines)
        if (r.owner == &owner) r.owner = nullptr;
}

void World::ResumeRoutines() {
    const size_t n = _routines.size();
    bool finished = false;
    for (size_t i = 0; i < n; ++i) {
        if (!_routines[i].owner) {
            finished = true;
            continue;
        }
        _routines[i].routine.Step();
        RoutineEntry& r = _routines[i];  // Step may have started routines and moved the vector
        if (auto error = r.routine.Error()) {
            Component* owner = r.owner;
            r.owner = nullptr;
            if (owner) {
                std::string what = "unknown failure";
                try {
                    std::rethrow_exception(error);
                } catch (const std::exception& e) {
                    what = e.what();
                } catch (...) {
                }
                Log::Error("Routine in " + owner->TypeName() + " on '" + owner->_object->Path() + "' failed: " + what,
                           owner->_object);
            }
        } else if (r.routine.Done()) {
            r.owner = nullptr;
        }
        if (!r.owner) finished = true;
    }
    if (finished)
        _routines.erase(std::remove_if(_routines.begin(), _routines.end(), [](const RoutineEntry& r) { return !r.owner; }),
                        _routines.end());
}

// ---- Objects and components --------------------------------------------------------------

Object& World::CreateObject(std::string name, Transform* parent) {
    Scene& scene = parent ? parent->GetObject().GetScene() : *_activeScene;
    _objects.push_back(std::make_unique<Object>(*this, scene, std::move(name)));
    Object& o = *_objects.back();
    o._sequence = _nextObjectSequence++;
    _tagged[o._tag].push_back(&o);
    if (parent) o.GetTransform().SetParent(parent, false);
    return o;
}

const std::vector<World::IndexedComponent>& World::Indexed(const std::type_info& type, Caster cast) const {
    for (const auto& [info, index] : _typeIndexByInfo)
        if (info == &type) return index->items;
    // A type first asked for here, or one whose descriptor has a second copy (one per shared
    // library): the map, keyed by name, holds one index per type either way.
    auto it = _typeIndex.find(type);
    if (it == _typeIndex.end()) {
        it = _typeIndex.emplace(type, TypeIndex{cast, {}}).first;
        for (Component* c : _components)
            if (void* p = cast(c)) it->second.items.push_back({c, p});
    }
    _typeIndexByInfo.emplace_back(&type, &it->second);
    return it->second.items;
}

void World::ComponentAttached(Component& c) {
    c._order = _nextOrder++;
    _components.push_back(&c);
    // The newest component goes last in creation order: a hook list that is up to date stays so.
    for (int slot = 0; slot < 2; ++slot)
        if (!_hookUsersStale[slot] && c.UsesHook(slot == 0 ? Hook::FrameStep : Hook::LateFrameStep))
            _hookUsers[slot].push_back(&c);
    for (auto& [type, index] : _typeIndex)
        if (void* p = index.cast(&c)) index.items.push_back({&c, p});
    _pendingFirstFrame.push_back(&c);
    ++_activityEpoch;
    if (_batchDepth > 0) {
        _batchCreated.push_back(&c);
        return;
    }
    CallCreated(c);
    RefreshEnabled(c);
}

void World::CallCreated(Component& c) {
    if (c._createdDone) return;
    c._createdDone = true;
    ++_activityEpoch;
    if (c.UsesHook(Hook::Created)) Dispatch(c, Hook::Created, [&c] { c.Created(); });
}

void World::RefreshEnabled(Component& c) {
    ++_activityEpoch;
    if (!c._createdDone || c._object == nullptr) return;
    bool want = c._enabled && c._object->_activeInHierarchy && !c._destroyPending;
    if (want == c._effectivelyEnabled) return;
    c._effectivelyEnabled = want;
    if (want) {
        if (c.UsesHook(Hook::Enabled)) Dispatch(c, Hook::Enabled, [&c] { c.Enabled(); });
    } else {
        if (c.UsesHook(Hook::Disabled)) Dispatch(c, Hook::Disabled, [&c] { c.Disabled(); });
    }
}

void World::BeginCreationBatch() { ++_batchDepth; }

void World::EndCreationBatch() {
    if (_batchDepth == 0) throw std::logic_error("EndCreationBatch without BeginCreationBatch");
    if (--_batchDepth > 0) return;
    std::vector<Component*> created;
    created.swap(_batchCreated);
    for (Component* c : created) CallCreated(*c);
    for (Component* c : created) RefreshEnabled(*c);
}

void World::CopyHierarchy(const Object& src, Transform* parent, std::map<const Object*, Object*>& map,
                          std::vector<std::pair<const Component*, Object*>>& components) {
    Object& copy = CreateObject(src.Name(), parent);
    copy.SetTag(src.Tag());
    copy.SetLayer(src.Layer());
    copy._activeSelf = src.ActiveSelf();
    const Transform& st = src.GetTransform();
    Transform& ct = copy.GetTransform();
    ct._localPosition = st.LocalPosition();
    ct._localRotation = st.LocalRotation();
    ct._localScale = st.LocalScale();
    ct.MarkDirty();
    map[&src] = &copy;
    for (size_t i = 1; i < src.Components().size(); ++i) components.emplace_back(src.Components()[i].get(), &copy);
    for (Transform* child : st.Children())
        if (!child->GetObject().IsDestroyPending()) CopyHierarchy(child->GetObject(), &ct, map, components);
}

Object& World::Instantiate(const Object& original, Transform* parent) {
    std::map<const Object*, Object*> map;
    std::vector<std::pair<const Component*, Object*>> components;
    BeginCreationBatch();
    try {
        CopyHierarchy(original, parent, map, components);
        Object& root = *map.at(&original);
        // Activity as authored: the copy's flags were set raw, so settle the hierarchy now.
        std::function<void(Object&, bool)> settle = [&](Object& o, bool parentActive) {
            o._activeInHierarchy = parentActive && o._activeSelf;
            for (Transform* c : o.GetTransform().Children()) settle(c->GetObject(), o._activeInHierarchy);
        };
        settle(root, parent ? parent->GetObject().ActiveInHierarchy() : true);
        for (auto& [component, target] : components) {
            std::unique_ptr<Component> copy = _cloner ? _cloner(*component, map) : nullptr;
            if (!copy) copy = component->Clone();
            if (!copy)
                throw std::logic_error("cannot copy component " + component->TypeName() + " of '" +
                                       component->GetObject().Path() + "'");
            copy->_enabled = component->_enabled;
            target->Attach(std::move(copy));
        }
    } catch (...) {
        EndCreationBatch();
        throw;
    }
    EndCreationBatch();
    return *map.at(&original);
}

void World::Destroy(Object& object, float delaySeconds) {
    if (delaySeconds > 0.0f) {
        _delayedDestroys.push_back({Ref<Object>(object), _time.time + delaySeconds});
        return;
    }
    MarkDestroyed(object);
}

void World::MarkDestroyed(Object& object) {
    if (object._destroyPending) return;
    object._destroyPending = true;
    _markedObjects.push_back(&object);
    for (auto& c : object._components)
        if (!c->_destroyPending) {
            c->_destroyPending = true;
            // The transform is the object's own, never one of the world's components.
            if (c.get() != object._transform) _markedComponents.push_back(c.get());
        }
    for (Transform* child : object.GetTransform().Children()) MarkDestroyed(child->GetObject());
    _destroyQueued = true;
}

void World::Destroy(Component& component) {
    if (dynamic_cast<Transform*>(&component)) throw std::invalid_argument("a Transform is destroyed with its object");
    if (!component._destroyPending) _markedComponents.push_back(&component);
    component._destroyPending = true;
    _destroyQueued = true;
}

void World::MarkSurvive(Object& object) { MoveToScene(object.GetTransform().Root().GetObject(), *_survivors); }

void World::MoveToScene(Object& object, Scene& scene) {
    object._scene = &scene;
    for (Transform* child : object.GetTransform().Children()) MoveToScene(child->GetObject(), scene);
}

std::vector<Object*> World::Objects() const {
    std::vector<Object*> out;
    out.reserve(_objects.size());
    for (auto& o : _objects)
        if (!o->_destroyPending) out.push_back(o.get());
    return out;
}

Object* World::FindObject(std::string_view name) const {
    for (auto& o : _objects)
        if (!o->_destroyPending && o->_activeInHierarchy && o->Name() == name) return o.get();
    return nullptr;
}

std::vector<Object*> World::FindObjectsWithTag(std::string_view tag) const {
    std::vector<Object*> out;
    auto it = _tagged.find(tag);
    if (it == _tagged.end()) return out;
    for (Object* o : it->second)
        if (!o->_destroyPending && o->_activeInHierarchy) out.push_back(o);
    return out;
}

void World::Retagged(Object& object, const std::string& oldTag) {
    if (auto it = _tagged.find(oldTag); it != _tagged.end()) {
        // Objects are mostly tagged right after they are made, at the end of their old list.
        auto& list = it->second;
        if (auto at = std::find(list.rbegin(), list.rend(), &object); at != list.rend())
            list.erase(std::next(at).base());
        if (list.empty()) _tagged.erase(it);
    }
    std::vector<Object*>& list = _tagged[object._tag];
    auto at = std::upper_bound(list.begin(), list.end(), object._sequence,
                               [](uint64_t sequence, const Object* o) { return sequence < o->_sequence; });
    list.insert(at, &object);
}

// ---- Scenes ------------------------------------------------------------------------------

Scene& World::CreateScene(std::string name) {
    auto scene = std::make_unique<Scene>();
    scene->id = _nextSceneId++;
    scene->name = std::move(name);
    _scenes.push_back(std::move(scene));
    return *_scenes.back();
}

std::vector<Scene*> World::OpenScenes() const {
    std::vector<Scene*> out;
    for (auto& s : _scenes)
        if (!s->survivors) out.push_back(s.get());
    return out;
}

void World::ReplaceScenesAtEndOfFrame(std::string name, std::function<void(World&, Scene&)> build) {
    _pendingSceneName = std::move(name);
    _pendingScene = std::move(build);
}

// ---- Systems -----------------------------------------------------------------------------

void World::AddSystemImpl(SystemSlot slot, std::type_index type, std::unique_ptr<EngineSystem> system) {
    if (_systemsByType.count(type)) throw std::logic_error(std::string("engine system added twice: ") + type.name());
    _systemsByType[type] = system.get();
    auto key = [](const SystemSlot& s) { return std::make_pair(static_cast<int>(s.stage), s.order); };
    auto at = std::upper_bound(_systems.begin(), _systems.end(), slot,
                               [&](const SystemSlot& s, const SystemEntry& e) { return key(s) < key(e.slot); });
    _systems.insert(at, SystemEntry{slot, std::move(system)});
}

// ---- End of frame ------------------------------------------------------------------------

namespace {

// Removes from `list`, sorted by key, the items of `gone`, sorted by the same key (keys are
// unique within the list; `same` tells an item from another with the key). Only the removed
// items' keys are looked up (a binary search each), so a long level does not touch every
// component it holds when a few go; the rest moves down exactly as std::remove_if would move
// it, so whatever the list owns is destroyed in the same order.
template <class T, class G, class KeyOfItem, class KeyOfGone, class Same>
void EraseSorted(std::vector<T>& list, const std::vector<G>& gone, KeyOfItem keyOf, KeyOfGone goneKey, Same same) {
    if (gone.empty() || list.empty()) return;
    std::vector<size_t> at;
    at.reserve(gone.size());
    auto from = list.begin();
    for (const G& g : gone) {
        const uint64_t key = goneKey(g);
        from = std::lower_bound(from, list.end(), key, [&](const T& item, uint64_t k) { return keyOf(item) < k; });
        if (from == list.end()) break;
        if (keyOf(*from) == key && same(*from, g)) at.push_back(static_cast<size_t>(from - list.begin()));
    }
    if (at.empty()) return;
    size_t write = at[0];
    for (size_t j = 0; j < at.size(); ++j) {
        const size_t end = j + 1 < at.size() ? at[j + 1] : list.size();
        for (size_t r = at[j] + 1; r < end; ++r) list[write++] = std::move(list[r]);
    }
    list.resize(write);
}

}  // namespace

void World::DestroyPending() {
    // Announce first, in creation order: Disabled hooks may destroy more. Only the components
    // marked for destruction are walked; one marked by a hook during the walk and later in
    // creation order is reached in the same walk (as a walk over every component would reach
    // it), an earlier one in the next round. Repeat until nothing new is marked.
    auto byOrder = [](const Component* a, const Component* b) { return a->_order < b->_order; };
    auto orderOf = [](const Component* c) { return c->_order; };
    std::vector<Component*> gone;
    for (int round = 0; round < 16 && _destroyQueued; ++round) {
        _destroyQueued = false;
        std::vector<Component*> walk;
        walk.swap(_markedComponents);
        std::sort(walk.begin(), walk.end(), byOrder);
        for (size_t i = 0; i < walk.size(); ++i) {
            Component* c = walk[i];
            RefreshEnabled(*c);
            if (_markedComponents.empty()) continue;
            const auto later = std::partition(_markedComponents.begin(), _markedComponents.end(),
                                              [c](const Component* m) { return m->_order < c->_order; });
            if (later == _markedComponents.end()) continue;
            const auto middle = walk.insert(walk.end(), later, _markedComponents.end());
            _markedComponents.erase(later, _markedComponents.end());
            std::sort(middle, walk.end(), byOrder);
            std::inplace_merge(walk.begin() + static_cast<std::ptrdiff_t>(i) + 1, middle, walk.end(), byOrder);
        }
        gone.insert(gone.end(), walk.begin(), walk.end());
    }
    _destroyQueued = false;
    // Whatever a hook marked after the last round goes unannounced, as it always has.
    gone.insert(gone.end(), _markedComponents.begin(), _markedComponents.end());
    _markedComponents.clear();
    std::sort(gone.begin(), gone.end(), byOrder);

    for (auto& r : _routines)
        if (r.owner && r.owner->_destroyPending) r.owner = nullptr;
    _routines.erase(std::remove_if(_routines.begin(), _routines.end(), [](const RoutineEntry& r) { return !r.owner; }),
                    _routines.end());

    auto same = [](const Component* a, const Component* b) { return a == b; };
    EraseSorted(_components, gone, orderOf, orderOf, same);
    // The hook lists keep their order without the gone ones: no need to rebuild them.
    for (auto& users : _hookUsers) EraseSorted(users, gone, orderOf, orderOf, same);
    for (auto& [type, index] : _typeIndex)
        EraseSorted(
            index.items, gone, [](const IndexedComponent& e) { return e.component->_order; }, orderOf,
            [](const IndexedComponent& e, const Component* c) { return e.component == c; });
    auto pending = [](Component* c) { return c->_destroyPending; };
    _pendingFirstFrame.erase(std::remove_if(_pendingFirstFrame.begin(), _pendingFirstFrame.end(), pending),
                             _pendingFirstFrame.end());
    _batchCreated.erase(std::remove_if(_batchCreated.begin(), _batchCreated.end(), pending), _batchCreated.end());

    // Components destroyed on their own leave their objects now, object by object in creation order.
    auto bySequence = [](const Object* a, const Object* b) { return a->_sequence < b->_sequence; };
    std::vector<Object*> holders;
    for (Component* c : gone)
        if (!c->_object->_destroyPending) holders.push_back(c->_object);
    std::sort(holders.begin(), holders.end(), bySequence);
    holders.erase(std::unique(holders.begin(), holders.end()), holders.end());
    for (Object* o : holders) {
        auto& cs = o->_components;
        cs.erase(std::remove_if(cs.begin(), cs.end(), [](const std::unique_ptr<Component>& c) { return c->_destroyPending; }),
                 cs.end());
    }
    // Destroyed objects leave their parents and their tag's list, then go.
    std::vector<Object*> objects;
    objects.swap(_markedObjects);
    std::sort(objects.begin(), objects.end(), bySequence);
    for (Object* o : objects) {
        Transform* parent = o->GetTransform().Parent();
        if (parent && !parent->GetObject()._destroyPending) {
            auto& siblings = parent->_children;
            siblings.erase(std::remove(siblings.begin(), siblings.end(), &o->GetTransform()), siblings.end());
        }
    }
    for (Object* o : objects)
        if (auto it = _tagged.find(o->_tag); it != _tagged.end()) {
            std::erase(it->second, o);
            if (it->second.empty()) _tagged.erase(it);
        }
    EraseSorted(
        _objects, objects, [](const std::unique_ptr<Object>& o) { return o->_sequence; },
        [](const Object* o) { return o->_sequence; },
        [](const std::unique_ptr<Object>& a, const Object* b) { return a.get() == b; });
    for (auto& s : _systems) s.system->ObjectsDestroyed(*this);
}

void World::EndOfFrame() {
    if (!_delayedDestroys.empty()) {
        for (auto& d : _delayedDestroys)
            if (d.at <= _time.time && d.object.Alive()) MarkDestroyed(*d.object);
        _delayedDestroys.erase(std::remove_if(_delayedDestroys.begin(), _delayedDestroys.end(),
                                              [&](const DelayedDestroy& d) { return !d.object.Alive() || d.object->_destroyPending; }),
                               _delayedDestroys.end());
    }
    if (_destroyQueued) DestroyPending();

    if (_pendingScene) {
        auto build = std::move(_pendingScene);
        _pendingScene = nullptr;
        for (auto& o : _objects)
            if (!o->_scene->survivors) MarkDestroyed(*o);
        if (_destroyQueued) DestroyPending();
        _scenes.erase(std::remove_if(_scenes.begin(), _scenes.end(), [](const std::unique_ptr<Scene>& s) { return !s->survivors; }),
                      _scenes.end());
        _activeScene = &CreateScene(_pendingSceneName);
        BeginCreationBatch();
        try {
            build(*this, *_activeScene);
        } catch (const std::exception& e) {
            Log::Error("Opening scene '" + _pendingSceneName + "' failed: " + e.what());
        }
        EndCreationBatch();
    }

    _queue->RunAll();
}

}  // namespace Platform
