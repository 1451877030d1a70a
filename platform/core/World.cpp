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
    if (_pendingFirstFrame.empty()) return;
    std::vector<Component*> pending;
    pending.swap(_pendingFirstFrame);
    std::vector<Component*> waiting;
    for (Component* c : pending) {
        if (c->_destroyPending || c->_object->_destroyPending) continue;
        if (!c->_createdDone || !c->IsActiveAndEnabled()) {
            waiting.push_back(c);
            continue;
        }
        c->_firstFrameDone = true;
        if (c->UsesHook(Hook::FirstFrame)) Dispatch(*c, Hook::FirstFrame, [c] { c->FirstFrame(); });
    }
    // Components added during these hooks get their first frame next frame, after the waiting ones.
    waiting.insert(waiting.end(), _pendingFirstFrame.begin(), _pendingFirstFrame.end());
    _pendingFirstFrame.swap(waiting);
}

void World::RunHook(Hook hook) {
    const size_t n = _components.size();
    for (size_t i = 0; i < n; ++i) {
        Component* c = _components[i];
        if (!c->_firstFrameDone || !c->UsesHook(hook) || !c->_enabled || !c->_object->_activeInHierarchy) continue;
        try {
            if (hook == Hook::FrameStep)
                c->FrameStep();
            else
                c->LateFrameStep();
        } catch (const std::exception& e) {
            ReportHookFailure(*c, hook, e);
        }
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

const std::vector<World::IndexedComponent>& World::Indexed(std::type_index type, Caster cast) const {
    auto it = _typeIndex.find(type);
    if (it != _typeIndex.end()) return it->second.items;
    TypeIndex& index = _typeIndex.emplace(type, TypeIndex{cast, {}}).first->second;
    for (Component* c : _components)
        if (void* p = cast(c)) index.items.push_back({c, p});
    return index.items;
}

void World::ComponentAttached(Component& c) {
    c._order = _nextOrder++;
    _components.push_back(&c);
    for (auto& [type, index] : _typeIndex)
        if (void* p = index.cast(&c)) index.items.push_back({&c, p});
    _pendingFirstFrame.push_back(&c);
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
    if (c.UsesHook(Hook::Created)) Dispatch(c, Hook::Created, [&c] { c.Created(); });
}

void World::RefreshEnabled(Component& c) {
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
    for (auto& c : object._components) c->_destroyPending = true;
    for (Transform* child : object.GetTransform().Children()) MarkDestroyed(child->GetObject());
    _destroyQueued = true;
}

void World::Destroy(Component& component) {
    if (dynamic_cast<Transform*>(&component)) throw std::invalid_argument("a Transform is destroyed with its object");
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

void World::DestroyPending() {
    // Announce first: Disabled hooks may destroy more, so repeat until nothing new is marked.
    for (int round = 0; round < 16 && _destroyQueued; ++round) {
        _destroyQueued = false;
        for (size_t i = 0; i < _components.size(); ++i) {
            Component* c = _components[i];
            if (c->_destroyPending) RefreshEnabled(*c);
        }
    }
    _destroyQueued = false;

    for (auto& r : _routines)
        if (r.owner && r.owner->_destroyPending) r.owner = nullptr;
    _routines.erase(std::remove_if(_routines.begin(), _routines.end(), [](const RoutineEntry& r) { return !r.owner; }),
                    _routines.end());

    auto gone = [](Component* c) { return c->_destroyPending; };
    _components.erase(std::remove_if(_components.begin(), _components.end(), gone), _components.end());
    for (auto& [type, index] : _typeIndex)
        std::erase_if(index.items, [](const IndexedComponent& e) { return e.component->_destroyPending; });
    _pendingFirstFrame.erase(std::remove_if(_pendingFirstFrame.begin(), _pendingFirstFrame.end(), gone),
                             _pendingFirstFrame.end());
    _batchCreated.erase(std::remove_if(_batchCreated.begin(), _batchCreated.end(), gone), _batchCreated.end());

    // Components destroyed on their own leave their objects now.
    for (auto& o : _objects) {
        if (o->_destroyPending) continue;
        auto& cs = o->_components;
        cs.erase(std::remove_if(cs.begin(), cs.end(), [](const std::unique_ptr<Component>& c) { return c->_destroyPending; }),
                 cs.end());
    }
    // Destroyed objects leave their parents, then go.
    for (auto& o : _objects) {
        if (!o->_destroyPending) continue;
        Transform* parent = o->GetTransform().Parent();
        if (parent && !parent->GetObject()._destroyPending) {
            auto& siblings = parent->_children;
            siblings.erase(std::remove(siblings.begin(), siblings.end(), &o->GetTransform()), siblings.end());
        }
    }
    for (auto it = _tagged.begin(); it != _tagged.end();) {
        std::erase_if(it->second, [](const Object* o) { return o->_destroyPending; });
        it = it->second.empty() ? _tagged.erase(it) : std::next(it);
    }
    _objects.erase(std::remove_if(_objects.begin(), _objects.end(), [](const std::unique_ptr<Object>& o) { return o->_destroyPending; }),
                   _objects.end());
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
