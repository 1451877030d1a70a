/*
 * Turns a scene blueprint into a measured map of its level and reports what a player could not
 * reach. ReadLevelLayout rebuilds the objects in a scratch world, follows the references from the
 * level manager and the player to the track and the arm's path, then sorts the objects beside them
 * into kinds and measures each one. CheckLevelLayout works from that map and stops early when the
 * track or its marks make further distances meaningless. Objects are known by their index in the
 * blueprint throughout, and the single passes over them need each parent to come before its
 * children.
 */
#include "game/LevelLayout.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <glm/geometric.hpp>
#include <limits>
#include <memory>

#include "gameplay/CoinInTheGlass.h"
#include "gameplay/CoinToUI.h"
#include "gameplay/EnemyManager.h"
#include "gameplay/FinalReach.h"
#include "gameplay/GameplayTags.h"
#include "gameplay/LevelManager.h"
#include "gameplay/MoneybagHandler.h"
#include "gameplay/PlayerManager.h"
#include "platform/core/Object.h"
#include "platform/core/Transform.h"
#include "platform/core/World.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/CapsuleCollider.h"
#include "platform/physics/SphereCollider.h"
#include "platform/render/MeshRenderer.h"
#include "platform/scene/ProximityTrigger.h"
#include "platform/scene/SceneRefs.h"
#include "platform/spline/SplineFollower.h"
#include "platform/spline/SplinePath.h"
#include "platform/spline/SplinePositioner.h"
#include "platform/spline/SplineProjector.h"

namespace Punchrun {

using namespace Platform;

// The switch has no default, so a compiler can warn about a kind left out; the return after it
// serves a value outside the enum.
const char* KindName(LayoutKind kind) {
    switch (kind) {
        case LayoutKind::Enemy: return "enemy";
        case LayoutKind::FinalEnemy: return "final enemy";
        case LayoutKind::Moneybag: return "money bag";
        case LayoutKind::GlassBox: return "glass box";
        case LayoutKind::Coin: return "coin";
        case LayoutKind::CoinShower: return "coin shower";
        case LayoutKind::Scenery: return "scenery";
    }
    return "object";
}

namespace {

// Points sampled along a path for the map and for distances across the ground.
constexpr int SamplesPerPath = 512;

// Gives the first component that is a T or derives from it, so a second collider of the same type
// on one object is not looked at.
template <class T>
const T* Find(const BlueprintObject& object) {
    for (const auto& c : object.components)
        if (const auto* t = dynamic_cast<const T*>(c.component.get())) return t;
    return nullptr;
}

// Unlike Find, this returns the whole entry, because references sit in its linked list and copying
// a component needs its type.
template <class T>
const BlueprintComponent* FindEntry(const BlueprintObject& object) {
    for (const auto& c : object.components)
        if (dynamic_cast<const T*>(c.component.get())) return &c;
    return nullptr;
}

// The object a reference field of a blueprint component points at, or -1.
int RefTarget(const SceneBlueprint& blueprint, const BlueprintComponent* component, std::string_view field) {
    if (!component) return -1;
    // The first string value under the field's name decides: if it does not parse or its id is
    // unknown, the answer is -1 and no later entry is tried.
    for (const auto& linked : component->linked) {
        if (linked.name != field || !linked.value.is_string()) continue;
        std::string id, type;
        if (!ParseReference(linked.value.get<std::string>(), id, type)) return -1;
        // Each scope has its own table of ids, so the id must be looked up in the scope the
        // reference names and not in another one.
        if (linked.scope < 0 || linked.scope >= static_cast<int>(blueprint.scopes.size())) return -1;
        const auto& scope = blueprint.scopes[static_cast<size_t>(linked.scope)];
        auto it = scope.find(id);
        return it == scope.end() ? -1 : it->second;
    }
    return -1;
}

// Height is left out: from (0, 5, 0) to (3, 0, 4) is 5.
float Across(const glm::vec3& a, const glm::vec3& b) { return glm::length(glm::vec2(a.x - b.x, a.z - b.z)); }

// The blueprint's objects as bare objects of a scratch world: the engine's own transforms give
// every world position, and the paths are real SplinePaths attached to their objects.
class Scratch {
public:
    // Objects are added in blueprint order, so an index means the same object in both lists. A
    // parent is looked up among those already created, which is why it has to come before its
    // children.
    explicit Scratch(const SceneBlueprint& blueprint) {
        _objects.reserve(blueprint.objects.size());
        for (const auto& b : blueprint.objects) {
            Transform* parent = b.parent >= 0 ? &_objects[static_cast<size_t>(b.parent)]->GetTransform() : nullptr;
            Object& object = _world.CreateObject(b.name, parent);
            Transform& t = object.GetTransform();
            t.SetLocalPosition(b.position);
            if (b.rotation != glm::vec3(0.0f)) t.SetLocalEulerAngles(b.rotation);
            t.SetLocalScale(b.scale);
            _objects.push_back(&object);
        }
    }
    Transform& At(int index) { return _objects[static_cast<size_t>(index)]->GetTransform(); }
    // A copy of the object's path, live on its scratch object; nullptr when it has none.
    SplinePath* Path(const SceneBlueprint& blueprint, int index) {
        // The index must come from the blueprint this scratch world was built from. The path
        // belongs to the scratch object, so the pointer must not outlive the Scratch. Each call
        // attaches another copy, and the blueprint's own component stays unchanged.
        if (index < 0) return nullptr;
        const BlueprintComponent* entry = FindEntry<SplinePath>(blueprint.objects[static_cast<size_t>(index)]);
        if (!entry || !entry->type) return nullptr;
        auto copy = entry->type->copyFields(*entry->component);
        return static_cast<SplinePath*>(&_objects[static_cast<size_t>(index)]->Attach(std::move(copy)));
    }

private:
    World _world;
    // Pointers into _world, which owns the objects.
    std::vector<Object*> _objects;
};

// Both ends are included, so a valid path gives 513 points, with number 256 at exactly half way.
// An invalid path gives none.
std::vector<glm::vec3> Sample(const SplinePath& path) {
    std::vector<glm::vec3> out;
    if (!path.IsValid()) return out;
    out.reserve(SamplesPerPath + 1);
    for (int i = 0; i <= SamplesPerPath; ++i) out.push_back(path.EvaluatePosition(static_cast<double>(i) / SamplesPerPath));
    return out;
}

// Distance across the ground from a point to a polyline.
float DistanceTo(const std::vector<glm::vec3>& line, const glm::vec3& p) {
    // An empty line leaves this value standing, so whatever is measured against it comes out far
    // beyond reach.
    float best = std::numeric_limits<float>::max();
    const glm::vec2 q(p.x, p.z);
    for (size_t i = 0; i + 1 < line.size(); ++i) {
        const glm::vec2 a(line[i].x, line[i].z), b(line[i + 1].x, line[i + 1].z);
        const glm::vec2 ab = b - a;
        const float len2 = glm::dot(ab, ab);
        // The share of the segment nearest to the point, held to its ends. From (0, 0) to (10, 0),
        // the point (4, 3) gives 0.4 and a distance of 3, while (12, 3) gives 1.2, is held to 1
        // and is measured from the end, about 3.6. A segment of no length uses its start, which
        // avoids dividing by zero.
        const float s = len2 > 0.0f ? std::clamp(glm::dot(q - a, ab) / len2, 0.0f, 1.0f) : 0.0f;
        best = std::min(best, glm::length(q - (a + ab * s)));
    }
    // A single point makes no segment, so the loop above has measured nothing.
    if (line.size() == 1) best = Across(line[0], p);
    return best;
}

// Gives a round collider one scale when its axes differ: a scale of (1, -3, 2) counts as 3.
float MaxAxis(const glm::vec3& v) { return std::max({std::abs(v.x), std::abs(v.y), std::abs(v.z)}); }

// How far across the ground the colliders of an object and its children reach from its position.
float Extent(const SceneBlueprint& blueprint, Scratch& scratch, int root) {
    const glm::vec3 origin = scratch.At(root).Position();
    std::vector<char> inside(blueprint.objects.size(), 0);
    inside[static_cast<size_t>(root)] = 1;
    float extent = 0.0f;
    // One forward pass is enough: a descendant comes after the root, and its parent has been
    // marked by the time it is looked at.
    for (size_t j = static_cast<size_t>(root); j < blueprint.objects.size(); ++j) {
        const BlueprintObject& o = blueprint.objects[j];
        if (j != static_cast<size_t>(root)) {
            if (o.parent < 0 || !inside[static_cast<size_t>(o.parent)]) continue;
            inside[j] = 1;
        }
        Transform& t = scratch.At(static_cast<int>(j));
        const glm::vec3 scale = t.LossyScale();
        auto reachOf = [&](const glm::vec3& centre, float half) {
            extent = std::max(extent, Across(t.TransformPoint(centre), origin) + half);
        };
        // Takes half of the longer ground side, not the diagonal: a 2 by 4 box at scale 1 reaches
        // 2 from its centre, or 3 when that centre lies 1 away from the root.
        if (const auto* box = Find<BoxCollider>(o))
            reachOf(box->center, 0.5f * std::max(std::abs(box->size.x * scale.x), std::abs(box->size.z * scale.z)));
        if (const auto* sphere = Find<SphereCollider>(o)) reachOf(sphere->center, sphere->radius * MaxAxis(scale));
        if (const auto* capsule = Find<CapsuleCollider>(o)) {
            const float r = capsule->radius * MaxAxis(scale);
            // With direction 1 the height adds nothing across the ground. A radius of 0.5 and a
            // height of 2 at scale 1 reach 0.5 that way and 1 in another direction.
            reachOf(capsule->center, capsule->direction == 1 ? r : std::max(r, 0.5f * capsule->height * MaxAxis(scale)));
        }
    }
    // Stays 0 when neither the object nor its descendants have one of these colliders.
    return extent;
}

std::string Units(float v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.1f", static_cast<double>(v));
    return buf;
}

// Keeps up to six significant digits and drops trailing zeros, so 1.25 prints as it is, where
// Units would round it to one decimal.
std::string Number(double v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%g", v);
    return buf;
}

}  // namespace

// May return early with the layout filled in only so far: isLevel stays unset without a level
// manager, trackPath stays empty without a track, and items stay empty when the track cannot be
// used. CheckLevelLayout relies on these stages to choose its message.
LevelLayout ReadLevelLayout(const SceneBlueprint& blueprint) {
    LevelLayout layout;
    layout.file = blueprint.file;
    const auto& objects = blueprint.objects;
    int levelIndex = -1;
    for (size_t i = 0; i < objects.size() && levelIndex < 0; ++i)
        if (Find<LevelManager>(objects[i])) levelIndex = static_cast<int>(i);
    if (levelIndex < 0) return layout;
    layout.isLevel = true;

    Scratch scratch(blueprint);
    const BlueprintComponent* level = FindEntry<LevelManager>(objects[static_cast<size_t>(levelIndex)]);
    const int trackIndex = RefTarget(blueprint, level, "splineWay");
    const int finishIndex = RefTarget(blueprint, level, "finishLine");
    const int markIndex = RefTarget(blueprint, level, "lastStretch");

    // The right arm's path: the one the player's right-side projector measures the character on.
    int playerIndex = -1, armIndex = -1;
    // Two references are followed, from the player to its projector and from the projector to the
    // path. If either is missing, armIndex stays -1.
    for (size_t i = 0; i < objects.size() && playerIndex < 0; ++i)
        if (const auto* player = FindEntry<PlayerManager>(objects[i])) {
            playerIndex = static_cast<int>(i);
            const int projector = RefTarget(blueprint, player, "rightSP");
            if (projector >= 0)
                armIndex = RefTarget(blueprint, FindEntry<SplineProjector>(objects[static_cast<size_t>(projector)]), "path");
        }

    SplinePath* track = scratch.Path(blueprint, trackIndex);
    if (!track) return layout;
    layout.trackPath = objects[static_cast<size_t>(trackIndex)].path;
    layout.trackPoints = track->PointCount();
    layout.length = static_cast<float>(track->Length());
    layout.track = Sample(*track);
    SplinePath* arm = scratch.Path(blueprint, armIndex);
    if (arm && arm->IsValid()) {
        layout.armLength = static_cast<float>(arm->Length());
        layout.arm = Sample(*arm);
    } else {
        // Without a usable arm path the track stands in for it, so the distances to the arm's path
        // below still have a line to be measured from.
        layout.armLength = layout.length;
        layout.arm = layout.track;
    }

    // A missing reference or positioner leaves the mark at its default and its path empty.
    if (finishIndex >= 0)
        if (const auto* p = Find<SplinePositioner>(objects[static_cast<size_t>(finishIndex)])) {
            layout.finish = p->Percent();
            layout.finishPath = objects[static_cast<size_t>(finishIndex)].path;
        }
    if (markIndex >= 0)
        if (const auto* p = Find<SplinePositioner>(objects[static_cast<size_t>(markIndex)])) {
            layout.lastStretch = p->Percent();
            layout.lastStretchPath = objects[static_cast<size_t>(markIndex)].path;
        }
    // Needed before the marks are evaluated on the track and items are projected onto it. The
    // point count, length and marks are already filled in for the checks.
    if (!layout.TrackUsable()) return layout;
    layout.finishAt = track->EvaluatePosition(layout.finish);
    layout.lastStretchAt = track->EvaluatePosition(layout.lastStretch);
    layout.finalReach = FinalReach::FullHoldReach(layout.length, layout.armLength, layout.finish, layout.lastStretch);

    // The rig's own sizes: the fist is the sphere that follows the right arm's path, the body the
    // capsule of the player.
    if (playerIndex >= 0)
        if (const auto* body = Find<CapsuleCollider>(objects[static_cast<size_t>(playerIndex)]))
            layout.bodyRadius = body->radius * MaxAxis(scratch.At(playerIndex).LossyScale());
    // RefTarget gives -1 for an object without a follower, which would equal an armIndex of -1;
    // the second test keeps such objects from being taken for the fist.
    for (size_t i = 0; i < objects.size(); ++i)
        if (RefTarget(blueprint, FindEntry<SplineFollower>(objects[i]), "path") == armIndex && armIndex >= 0)
            if (const auto* fist = Find<SphereCollider>(objects[i]))
                layout.fistRadius = fist->radius * MaxAxis(scratch.At(static_cast<int>(i)).LossyScale());

    // What stands along the track; an object inside one of them (the bag inside a money bag, the
    // box inside a pass-through box) belongs to it.
    // The rig itself (the track's prefab: the road, the player, the finish line) is no scenery.
    std::vector<char> claimed(objects.size(), 0);
    // Climbs from the track to its topmost ancestor. Claiming that one object is enough, because
    // the loop below passes the claim down to its descendants.
    int rig = trackIndex;
    while (objects[static_cast<size_t>(rig)].parent >= 0) rig = objects[static_cast<size_t>(rig)].parent;
    claimed[static_cast<size_t>(rig)] = 1;
    for (size_t i = 0; i < objects.size(); ++i) {
        const BlueprintObject& o = objects[i];
        // Works in one pass because the parent's claim has been settled before its child's turn.
        if (o.parent >= 0 && claimed[static_cast<size_t>(o.parent)]) {
            claimed[i] = 1;
            continue;
        }
        // Just the rig's root can arrive here already claimed: it has no parent to inherit a claim
        // from.
        if (claimed[i]) continue;
        LayoutItem item;
        bool found = true;
        // The first match wins, so an object with both an enemy manager and a coin tag is an
        // enemy. A shower needs its trigger as well, since its reach is read from there.
        if (Find<EnemyManager>(o)) item.kind = LayoutKind::Enemy;
        else if (Find<MoneybagHandler>(o)) item.kind = LayoutKind::Moneybag;
        else if (Find<CoinInTheGlass>(o)) item.kind = LayoutKind::GlassBox;
        else if (Find<CoinToUI>(o) && Find<ProximityTrigger>(o)) item.kind = LayoutKind::CoinShower;
        else if (o.tag == Tags::Coin && (Find<SphereCollider>(o) || Find<BoxCollider>(o))) item.kind = LayoutKind::Coin;
        else found = false;
        // Scenery: whatever a scene places at its top (or in a plain group) that has nothing to do.
        const bool plainParent = o.parent < 0 || objects[static_cast<size_t>(o.parent)].components.empty();
        // The object itself must be bare but named, and the entry right after it must be its child
        // and carry a mesh. The size test has to come before objects[i + 1] is read.
        if (!found && plainParent && o.components.empty() && static_cast<int>(i) != trackIndex &&
            !o.name.empty() && i + 1 < objects.size() && objects[i + 1].parent == static_cast<int>(i) &&
            Find<MeshRenderer>(objects[i + 1])) {
            item.kind = LayoutKind::Scenery;
            found = true;
        }
        // An object of no kind stays unclaimed, so its children still get their own turn; this is
        // how items inside a plain group are found.
        if (!found) continue;
        claimed[i] = 1;
        item.path = o.path;
        item.position = scratch.At(static_cast<int>(i)).Position();
        item.percent = track->Project(item.position);
        // A share of 0.25 on a track 200 units long is 50 units along.
        item.along = static_cast<float>(item.percent) * layout.length;
        item.offTrack = DistanceTo(layout.track, item.position);
        item.offArm = DistanceTo(layout.arm, item.position);
        item.extent = Extent(blueprint, scratch, static_cast<int>(i));
        switch (item.kind) {
            case LayoutKind::Enemy:
            case LayoutKind::Moneybag:
            case LayoutKind::GlassBox:
                // The fist touches it on the arm's path, or the body on the track.
                item.reach = layout.fistRadius + item.extent;
                // Either way of touching is enough. With a fist radius of 0.5, a body radius of
                // 0.4 and an extent of 1, an enemy 1.8 from the arm's path misses the fist's 1.5
                // but is still reachable 1.2 from the track, within the body's 1.4.
                item.reachable = item.offArm <= item.reach || item.offTrack <= layout.bodyRadius + item.extent;
                break;
            case LayoutKind::Coin:
                // Coins are judged by the body alone; the distance to the arm's path plays no
                // part.
                item.reach = layout.bodyRadius + item.extent;
                item.reachable = item.offTrack <= item.reach;
                break;
            case LayoutKind::CoinShower: {
                // It opens for the player within its trigger's radius, measured straight.
                const auto* trigger = Find<ProximityTrigger>(o);
                item.reach = trigger ? trigger->radius : 0.0f;
                // Replaces the ground distance set above, so that height counts: a shower 3 units
                // across and 4 up is 5 away, out of reach of a radius of 4.5.
                item.offTrack = glm::distance(track->EvaluatePosition(item.percent), item.position);
                item.reachable = item.offTrack <= item.reach;
                break;
            }
            // No item is a final enemy yet at this point, and scenery keeps its default reach,
            // which CheckLevelLayout never looks at.
            case LayoutKind::FinalEnemy:
            case LayoutKind::Scenery: break;
        }
        // Done after the switch so that a final enemy has been measured like any other. One
        // exactly on the finish line counts as final.
        if (item.kind == LayoutKind::Enemy && item.percent >= layout.finish) {
            item.kind = LayoutKind::FinalEnemy;
        }
        layout.items.push_back(std::move(item));
    }
    // The final punch's fist reaches its furthest stop and touches what its sphere overlaps there.
    for (auto& item : layout.items)
        item.beyondFinalReach = item.kind == LayoutKind::FinalEnemy && layout.lastStretch > layout.finish &&
                                item.along - item.extent - layout.fistRadius > layout.FinalReachEnd();
    return layout;
}

// The percent checks run for each scene, level or not; the rest needs a level with a track. Errors
// are added to the list, and those already in it are kept.
void CheckLevelLayout(const SceneBlueprint& blueprint, std::vector<ContentError>& errors) {
    // Percents anywhere in the scene: a place on a path is a share of it.
    for (const auto& o : blueprint.objects) {
        auto checkPercent = [&](const char* type, double percent) {
            // Written as a test for the good range, so that a NaN fails it and is reported too.
            if (percent >= 0.0 && percent <= 1.0) return;
            errors.push_back({blueprint.file, o.path, type, "percent",
                              "a percent of the path must be between 0 and 1, found " + Number(percent)});
        };
        if (const auto* p = Find<SplinePositioner>(o)) checkPercent("SplinePositioner", p->Percent());
        if (const auto* f = Find<SplineFollower>(o)) checkPercent("SplineFollower", f->Percent());
    }

    const LevelLayout layout = ReadLevelLayout(blueprint);
    if (!layout.isLevel || layout.trackPath.empty()) return;
    if (layout.trackPoints < 2) {
        errors.push_back({blueprint.file, layout.trackPath, "SplinePath", "points",
                          "a track needs at least two points, found " + std::to_string(layout.trackPoints)});
        return;
    }
    // The negated test also catches a length that is NaN, which a plain "<= 0" would let through.
    if (!(layout.length > 0.0f)) {
        errors.push_back({blueprint.file, layout.trackPath, "SplinePath", "points",
                          "the track has zero length: all its points stand at one place"});
        return;
    }
    const bool marksInRange = layout.finish >= 0.0 && layout.finish <= 1.0 && layout.lastStretch >= 0.0 &&
                              layout.lastStretch <= 1.0;
    if (!marksInRange) return;  // reported above; the reach below would mean nothing
    // Equal marks are refused as well: with both at 0.8 there is no stretch left for the final
    // hold.
    if (layout.lastStretch <= layout.finish) {
        // The final punch is then thrown at the finish line itself; the mark's reach means nothing.
        errors.push_back({blueprint.file, layout.lastStretchPath, "SplinePositioner", "percent",
                          "the last-stretch mark (" + Number(layout.lastStretch) +
                              ") must come after the finish line (" + Number(layout.finish) +
                              "): a final hold there changes nothing"});
        // Stops here because the final reach was worked out from this mark, so messages about
        // single items could mislead.
        return;
    }

    for (const auto& item : layout.items) {
        if (item.kind == LayoutKind::Scenery) continue;
        if (!item.reachable) {
            // These kinds can be touched by fist or body, so their message gives both distances;
            // the others have a single reach.
            const bool punched = item.kind == LayoutKind::Enemy || item.kind == LayoutKind::FinalEnemy ||
                                 item.kind == LayoutKind::Moneybag || item.kind == LayoutKind::GlassBox;
            // Of the kinds that get this far, "enemy" alone starts with a vowel; a final enemy
            // takes "a".
            std::string what = std::string(item.kind == LayoutKind::Enemy ? "an " : "a ") + KindName(item.kind);
            std::string message;
            if (punched)
                message = what + " " + Units(item.offArm) + " units from the fist's path is out of reach: the fist passes within " +
                          Units(item.reach) + " of it and the body within " + Units(layout.bodyRadius + item.extent) +
                          " of the track";
            else if (item.kind == LayoutKind::Coin)
                message = what + " " + Units(item.offTrack) +
                          " units from the track is out of reach: the body passes within " + Units(item.reach);
            else
                message = what + " " + Units(item.offTrack) +
                          " units from the track is out of reach: it opens for a player within " + Units(item.reach);
            errors.push_back({blueprint.file, item.path, "", "transform.position", message});
            // An item gets one message at most: what is out of reach sideways is not also measured
            // against the final punch.
            continue;
        }
        // The flag compares the enemy's near edge with the end of the final reach. An enemy 120
        // along with an extent of 1 and a fist radius of 0.5 has its edge at 118.5, so it is
        // beyond an end at 118 but not one at 119.
        if (item.beyondFinalReach)
            errors.push_back({blueprint.file, item.path, "", "transform.position",
                              "a final enemy " + Units(item.along - layout.MarkAlong()) +
                                  " units past the last-stretch mark is beyond the " + Units(layout.finalReach) +
                                  " units a full final hold reaches: no punch can fell it"});
    }
}

}  // namespace Punchrun
