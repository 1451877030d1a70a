#pragma once
// A keyframed clip: local positions and rotations of named objects under an animator's object.
// Clips are content files (JSON, read with the io records):
//
//     { "name": "walk", "length": 1.0, "loop": true,
//       "tracks": [ { "bone": "Hips/Spine",
//                     "positions": [ { "time": 0, "value": [0, 1, 0] } ],
//                     "rotations": [ { "time": 0, "value": [0, 0, 0, 1] },
//                                    { "time": 0.5, "value": [0, 0.3826834, 0, 0.9238795] } ] } ] }
//
// `bone` is a path of object names below the animator's object ("" is that object itself);
// rotations are quaternions [x, y, z, w]; times are seconds from 0 to `length`, in order. Every
// key shown is required (a misspelt or unknown key is an error); a track whose positions (or
// rotations) list is empty leaves that part of its bone alone. Between keys positions
// are interpolated linearly and rotations along the shorter arc; before the first key and after
// the last the nearest key holds.
#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/io/Assets.h"

namespace Platform {

struct PositionKey {
    float time = 0.0f;
    glm::vec3 value{0.0f};
    template <class V>
    void Reflect(V& v) {
        v("time", time);
        v("value", value);
    }
};

struct RotationKey {
    float time = 0.0f;
    glm::quat value{1.0f, 0.0f, 0.0f, 0.0f};
    template <class V>
    void Reflect(V& v) {
        v("time", time);
        v("value", value);
    }
};

struct BoneTrack {
    std::string bone;
    std::vector<PositionKey> positions;
    std::vector<RotationKey> rotations;
    template <class V>
    void Reflect(V& v) {
        v("bone", bone);
        v("positions", positions);
        v("rotations", rotations);
    }

    glm::vec3 SamplePosition(float time) const;
    glm::quat SampleRotation(float time) const;
};

class AnimationClip {
public:
    std::string name;
    float length = 1.0f;  // seconds
    bool loop = true;
    std::vector<BoneTrack> tracks;

    template <class V>
    void Reflect(V& v) {
        v("name", name);
        v("length", length);
        v("loop", loop);
        v("tracks", tracks);
    }

    // The first thing wrong with the clip ("tracks[1].rotations[2].time: 1.5 is past the clip's
    // length 1"), or an empty string. Normalises rotation keys as it goes.
    std::string Validate();

    // A clip from JSON text; on failure nullptr and `error` names `where` and the field.
    static std::shared_ptr<AnimationClip> FromJson(std::string_view text, const std::string& where,
                                                   std::string& error);
    static std::shared_ptr<AnimationClip> LoadFile(const std::string& fullPath, std::string& error);

    // Where the clip's time stands after `elapsed` seconds of play: wrapped when looping, else
    // held at the end.
    float WrapTime(float elapsed) const;
};

// Every track of a clip sampled at one time, kept for the rest of a step: the enemies (and the
// coins) of a level play the same clip from the same moment, so each step would otherwise sample
// the same keys once per animator. Only for the length of one animator step: Clear() before it,
// as a clip may be edited between steps. The values are exactly the tracks' own Sample*(t).
class ClipSamples {
public:
    struct Pose {
        std::vector<glm::vec3> positions;  // per track (unused for a track without positions)
        std::vector<glm::quat> rotations;
    };
    // The clip's tracks at time t: sampled on the first ask of the step, then shared; nullptr
    // when the step has seen kMostTimes other clip times already (the caller samples itself).
    const Pose* At(const AnimationClip& clip, float t);
    void Clear() { _used = 0; }

private:
    static constexpr size_t kMostTimes = 8;
    struct Entry {
        const AnimationClip* clip = nullptr;
        float t = 0.0f;
        Pose pose;
    };
    std::vector<Entry> _entries;  // the first _used are this step's; the rest keep their storage
    size_t _used = 0;
};

template <>
struct IsAsset<AnimationClip> : std::true_type {};

// Registers the AnimationClip loader with Assets (idempotent; the animator system calls it).
void RegisterAnimationAssetLoaders();

}  // namespace Platform
