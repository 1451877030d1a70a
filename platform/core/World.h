#pragma once
// The world: every open scene, its objects and components, the engine systems, and the frame.
//
// World::Tick(dt) is the frame, in this order (the engine's contract; tests pin it):
//   1. Input systems poll the platform and compute this frame's pointer edges.
//   2. Time: unscaled dt (clamped to maximumDeltaTime), scaled dt = unscaled × timeScale.
//   3. Physics systems: fixed steps for the scaled time; contact reports call ContactBegan.
//   4. FirstFrame of every active, enabled component that has not had it.
//   5. FrameStep of every active, enabled component, in creation (scene) order.
//   6. Engine updates: spline followers, positioners, projectors; tweens; animators.
//   7. Routines whose wait is over resume.
//   8. LateFrameStep of every active, enabled component.
//   9. Late engine work: camera brain, meshes along paths, particles, UI layout.
//  10. Render systems.
//  11. End of frame: deferred destroys, a pending scene replacement, work posted to the main thread.
//
// Engine modules plug into steps 1, 3, 6, 9 and 10 as EngineSystems; their order inside a step
// is fixed by the slots below, not by who registered first.
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <typeindex>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Log.h"
#include "platform/core/Object.h"
#include "platform/core/Routine.h"
#include "platform/core/Time.h"

namespace Platform {

struct Scene {
    int id = 0;
    std::string name;
    bool survivors = false;  // the scene of objects marked to survive scene loads
};

enum class Stage { Input, Physics, EngineUpdate, LateEngine, Render };

struct SystemSlot {
    Stage stage;
    int order;
};

// Where each engine module runs inside the frame.
namespace Slots {
inline constexpr SystemSlot Input{Stage::Input, 0};
inline constexpr SystemSlot Physics{Stage::Physics, 0};
inline constexpr SystemSlot SplineFollowers{Stage::EngineUpdate, 10};
inline constexpr SystemSlot SplinePositioners{Stage::EngineUpdate, 20};
inline constexpr SystemSlot SplineProjectors{Stage::EngineUpdate, 30};
inline constexpr SystemSlot Tweens{Stage::EngineUpdate, 40};
inline constexpr SystemSlot Animators{Stage::EngineUpdate, 50};
inline constexpr SystemSlot CameraBrain{Stage::LateEngine, 10};
inline constexpr SystemSlot PathMeshes{Stage::LateEngine, 20};
inline constexpr SystemSlot Particles{Stage::LateEngine, 30};
inline constexpr SystemSlot Audio{Stage::LateEngine, 35};
inline constexpr SystemSlot UiLayout{Stage::LateEngine, 40};
inline constexpr SystemSlot Render{Stage::Render, 0};
}  // namespace Slots

class World;

class EngineSystem {
public:
    virtual ~EngineSystem() = default;
    virtual void Step(World& world) = 0;
    // Called at the end of the frame after destroyed objects are gone (drop cached pointers).
    virtual void ObjectsDestroyed(World&) {}
};

// Work handed to the main thread from any thread; runs at the end of the frame.
class MainThreadQueue {
public:
    void Post(std::function<void()> work);
    void RunAll();

private:
    std::mutex _mutex;
    std::vector<std::function<void()>> _work;
};

class World {
public:
    World();
    // Tears everything down without calling hooks (nothing outlives the world to hear them): a
    // component subscribed to something outside the world unsubscribes in its destructor too.
    ~World();
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    // The world the running game (or test) uses: the most recently constructed one still alive.
    static World& Current();
    static bool HasCurrent();

    // One frame; see the order above.
    void Tick(float dt);

    const FrameTime& Time() const { return _time; }
    void SetTimeScale(float scale) { _time.timeScale = scale; }
    void SetMaximumDeltaTime(float seconds) { _time.maximumDeltaTime = seconds; }
    void SetFixedDeltaTime(float seconds) { _time.fixedDeltaTime = seconds; }

    // ---- Objects -------------------------------------------------------------------------
    // A new active object in the active scene (or the parent's scene), at the parent's origin.
    Object& CreateObject(std::string name, Transform* parent = nullptr);
    // A copy of the object and its hierarchy, components included, under parent (or at the root
    // of the active scene). References inside the copied hierarchy point into the copy.
    Object& Instantiate(const Object& original, Transform* parent = nullptr);
    // Deferred to the end of the frame (or of the frame in which the delay, in scaled seconds, runs out).
    void Destroy(Object& object, float delaySeconds = 0.0f);
    void Destroy(Component& component);
    // Moves the object's whole hierarchy (from its root) into the survivors scene.
    void MarkSurvive(Object& object);

    // Live objects and components, in creation order.
    std::vector<Object*> Objects() const;
    Object* FindObject(std::string_view name) const;
    std::vector<Object*> FindObjectsWithTag(std::string_view tag) const;
    // Components of type T (or derived from it), in creation order. Systems ask for their kinds
    // every frame, so each type asked for keeps an index that the world updates as components
    // come and go: a query walks only the components of its type, never the whole world.
    template <class T>
    std::vector<T*> FindAll(bool includeInactive = false) const {
        std::vector<T*> out;
        for (const IndexedComponent& e : Indexed(typeid(T), &CastTo<T>))
            if (!e.component->_destroyPending && (includeInactive || e.component->IsActiveAndEnabled()))
                out.push_back(static_cast<T*>(e.cast));
        return out;
    }
    template <class T>
    T* FindFirst(bool includeInactive = false) const {
        for (const IndexedComponent& e : Indexed(typeid(T), &CastTo<T>))
            if (!e.component->_destroyPending && (includeInactive || e.component->IsActiveAndEnabled()))
                return static_cast<T*>(e.cast);
        return nullptr;
    }

    // ---- Scenes --------------------------------------------------------------------------
    Scene& ActiveScene() { return *_activeScene; }
    Scene& SurvivorsScene() { return *_survivors; }
    std::vector<Scene*> OpenScenes() const;
    Scene& CreateScene(std::string name);
    void SetActiveScene(Scene& scene) { _activeScene = &scene; }
    // At the end of this frame: destroys every object not marked to survive, closes the open
    // scenes, opens a new one named `name` and lets `build` fill it (inside a creation batch).
    void ReplaceScenesAtEndOfFrame(std::string name, std::function<void(World&, Scene&)> build);
    bool SceneReplacementPending() const { return static_cast<bool>(_pendingScene); }

    // Inside a batch, components get Created only when the outermost batch closes, all of them
    // before any Enabled: so every Created of a new scene runs before any FirstFrame or Enabled.
    void BeginCreationBatch();
    void EndCreationBatch();

    // ---- Engine systems ------------------------------------------------------------------
    template <class S, class... Args>
    S& AddSystem(SystemSlot slot, Args&&... args) {
        auto system = std::make_unique<S>(std::forward<Args>(args)...);
        S& ref = *system;
        AddSystemImpl(slot, std::type_index(typeid(S)), std::move(system));
        return ref;
    }
    template <class S>
    S* GetSystem() const {
        auto it = _systemsByType.find(std::type_index(typeid(S)));
        return it == _systemsByType.end() ? nullptr : static_cast<S*>(it->second);
    }
    template <class S>
    S& EnsureSystem(SystemSlot slot) {
        if (S* s = GetSystem<S>()) return *s;
        return AddSystem<S>(slot);
    }

    // Calls one hook of a component. A missing reference or another failure stops that hook for
    // this frame and logs one error per component and hook (not one per frame).
    template <class F>
    bool Dispatch(Component& c, Hook hook, F&& call) {
        try {
            call();
            return true;
        } catch (const std::exception& e) {
            ReportHookFailure(c, hook, e);
        }
        return false;
    }

    // ---- Routines and posted work --------------------------------------------------------
    RoutineId StartRoutine(Component& owner, Routine routine);
    void StopRoutine(RoutineId id);
    void StopRoutines(const Component& owner);
    size_t RunningRoutines() const { return _routines.size(); }

    void Post(std::function<void()> work) { _queue->Post(std::move(work)); }
    const std::shared_ptr<MainThreadQueue>& Queue() const { return _queue; }

    // Component clones for registered scene types (the scene module installs it). Given the map
    // from original objects to their copies, it returns the copy or nullptr.
    using Cloner = std::function<std::unique_ptr<Component>(const Component&, const std::map<const Object*, Object*>&)>;
    void SetCloner(Cloner cloner) { _cloner = std::move(cloner); }

    // Moves an object and its children into a scene (reparenting across scenes uses it).
    void MoveToScene(Object& object, Scene& scene);

    // Used by Object when a component is attached / an object's activity changes.
    void ComponentAttached(Component& c);
    void RefreshEnabled(Component& c);

private:
    friend class Object;
    friend class Component;

    struct RoutineEntry {
        RoutineId id;
        Component* owner;
        Routine routine;
    };
    struct DelayedDestroy {
        Ref<Object> object;
        double at;
    };

    void AddSystemImpl(SystemSlot slot, std::type_index type, std::unique_ptr<EngineSystem> system);
    void RunSystems(Stage stage);
    void RunFirstFrames();
    void RunHook(Hook hook);
    void ResumeRoutines();
    void EndOfFrame();
    void DestroyNow(Object& object);
    void MarkDestroyed(Object& object);
    void DestroyPending();
    void ReportHookFailure(Component& c, Hook hook, const std::exception& e);
    void CallCreated(Component& c);
    void CopyHierarchy(const Object& src, Transform* parent, std::map<const Object*, Object*>& map,
                       std::vector<std::pair<const Component*, Object*>>& components);

    FrameTime _time;
    std::vector<std::unique_ptr<Scene>> _scenes;
    Scene* _activeScene = nullptr;
    Scene* _survivors = nullptr;
    int _nextSceneId = 1;
    std::vector<std::unique_ptr<Object>> _objects;
    // The objects of each tag in creation order, so that a lookup by tag (a proximity trigger
    // asks every frame) costs what that tag holds, not the whole level.
    std::map<std::string, std::vector<Object*>, std::less<>> _tagged;
    uint64_t _nextObjectSequence = 1;
    void Retagged(Object& object, const std::string& oldTag);
    std::vector<Component*> _components;  // creation order
    // Per hook (frame step, late frame step), the components that may use it, in creation order:
    // a long level holds thousands of components and only a few step every frame. A new
    // component joins the end, a destroyed one leaves; rebuilt after one turns out to leave its
    // hook empty.
    std::vector<Component*> _hookUsers[2];
    bool _hookUsersStale[2] = {true, true};
    // FindAll's per-type index: the matching components in creation order, each with its pointer
    // as the type asked for (a cast done once, when the component arrives).
    struct IndexedComponent {
        Component* component;
        void* cast;
    };
    using Caster = void* (*)(Component*);
    struct TypeIndex {
        Caster cast;
        std::vector<IndexedComponent> items;
    };
    template <class T>
    static void* CastTo(Component* c) {
        return ComponentCast<T>(c);
    }
    const std::vector<IndexedComponent>& Indexed(const std::type_info& type, Caster cast) const;
    mutable std::map<std::type_index, TypeIndex> _typeIndex;
    // The same indexes by the address of the type's descriptor, looked through first: systems
    // ask for a handful of types every frame, and the map compares type names to find one.
    mutable std::vector<std::pair<const std::type_info*, const TypeIndex*>> _typeIndexByInfo;
    std::vector<Component*> _pendingFirstFrame;
    // Counts every change that can let a waiting component have its first frame (created, enabled,
    // its object activated, attached). A long level keeps many components waiting on inactive
    // objects; the waiting list is only looked through again after such a change.
    uint64_t _activityEpoch = 1;
    uint64_t _firstFramesEpoch = 0;
    // What has been marked for destruction since the end of the last frame, so that the end of
    // the frame works through those and not through the whole level.
    std::vector<Component*> _markedComponents;
    std::vector<Object*> _markedObjects;
    bool _destroyQueued = false;
    std::vector<DelayedDestroy> _delayedDestroys;
    std::vector<RoutineEntry> _routines;
    RoutineId _nextRoutineId = 1;
    int _batchDepth = 0;
    std::vector<Component*> _batchCreated;
    std::string _pendingSceneName;
    std::function<void(World&, Scene&)> _pendingScene;
    struct SystemEntry {
        SystemSlot slot;
        std::unique_ptr<EngineSystem> system;
    };
    std::vector<SystemEntry> _systems;  // sorted by (stage, order)
    std::map<std::type_index, EngineSystem*> _systemsByType;
    std::shared_ptr<MainThreadQueue> _queue = std::make_shared<MainThreadQueue>();
    Cloner _cloner;
    uint64_t _nextOrder = 0;
    World* _previousCurrent = nullptr;
};

}  // namespace Platform
