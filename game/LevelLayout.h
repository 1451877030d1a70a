#pragma once
// A level as a designer sees it from above: the track, the finish line and the last-stretch mark,
// and every object the player can punch, pick up or pass, each with where it stands against the
// track. It is read from a scene's blueprint without starting the level (no Created hook runs),
// so --validate-content, the level report's map and the live reload can all ask the same
// questions of a scene that is only on disk.
//
// Reach, in world units, is taken from the level's own rig: the fist's collider on the right arm
// path, the body's capsule on the track, a coin shower's trigger radius, and each object's own
// colliders. The final punch's reach comes from the same rule the game applies at the last-stretch
// mark (gameplay/FinalReach.h).
#include <glm/vec3.hpp>
#include <string>
#include <vector>

#include "platform/scene/ContentError.h"
#include "platform/scene/SceneBlueprint.h"

namespace Punchrun {

enum class LayoutKind { Enemy, FinalEnemy, Moneybag, GlassBox, Coin, CoinShower, Scenery };

const char* KindName(LayoutKind kind);

struct LayoutItem {
    LayoutKind kind = LayoutKind::Scenery;
    std::string path;       // the object's path in the scene, for messages
    glm::vec3 position{0};  // world position of the object
    float extent = 0.0f;    // how far its colliders reach out from it, across the ground
    double percent = 0.0;   // nearest place on the track
    float along = 0.0f;     // world units along the track to that place
    float offTrack = 0.0f;  // distance across the ground to the track
    float offArm = 0.0f;    // distance across the ground to the right arm's path (the fist's)
    float reach = 0.0f;     // how far from the track (or the arm) it may stand and still be reached
    bool reachable = true;
    bool beyondFinalReach = false;  // a final enemy past the furthest stop of a full final hold
};

struct LevelLayout {
    std::string file;
    bool isLevel = false;             // the scene runs a level (it has the level controller)
    std::string trackPath;            // object path of the track, for messages
    std::vector<glm::vec3> track;     // world points along the track, evenly spaced by length
    std::vector<glm::vec3> arm;       // the same for the right arm's path
    size_t trackPoints = 0;           // authored control points
    float length = 0.0f;              // world units
    float armLength = 0.0f;
    double finish = 0.0, lastStretch = 0.0;  // percents
    std::string finishPath, lastStretchPath;
    glm::vec3 finishAt{0}, lastStretchAt{0};
    float finalReach = 0.0f;  // world units past the mark that a full final hold reaches
    float fistRadius = 0.0f, bodyRadius = 0.0f;
    std::vector<LayoutItem> items;

    bool TrackUsable() const { return trackPoints >= 2 && length > 0.0f; }
    // World units along the track of the mark and of the end of the full final hold.
    float MarkAlong() const { return static_cast<float>(lastStretch) * length; }
    float FinalReachEnd() const { return MarkAlong() + finalReach; }
};

// Reads the layout of a scene's blueprint (the blueprint is left as it was).
LevelLayout ReadLevelLayout(const Platform::SceneBlueprint& blueprint);

// The designer's checks on a level: a track that is one that can be walked, percents inside 0..1,
// every pickup and enemy within reach of the track, every final enemy within reach of a full
// final hold. Each error names the scene file, the object and the field, like any content error.
void CheckLevelLayout(const Platform::SceneBlueprint& blueprint, std::vector<Platform::ContentError>& errors);

}  // namespace Punchrun
