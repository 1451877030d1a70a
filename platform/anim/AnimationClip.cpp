/*
 * Loads keyframed clips and samples them. JSON text becomes a clip only if it parses strictly and
 * passes Validate, which also brings rotation keys to unit length. The samplers and WrapTime lean
 * on what Validate checked: ordered keys and a positive length. To play a clip, elapsed time goes
 * through WrapTime, and the result goes to the tracks' samplers, either directly or through
 * ClipSamples, which shares one sampling among callers asking for the same clip and time.
 */
#include "platform/anim/AnimationClip.h"

#include <algorithm>
#include <cmath>
#include <mutex>
#include <sstream>

#include "platform/io/Files.h"
#include "platform/io/Json.h"

namespace Platform {

namespace {

std::string Number(float f) {
    std::ostringstream out;
    out << f;
    return out.str();
}

// Returns a message for the first bad time, or an empty string. Equal neighbouring times pass: two
// keys at one time make the value jump there.
template <class Key>
std::string CheckTimes(const std::vector<Key>& keys, const std::string& at, float length) {
    for (size_t i = 0; i < keys.size(); ++i) {
        const std::string here = at + "[" + std::to_string(i) + "].time";
        const float t = keys[i].time;
        if (!std::isfinite(t) || t < 0.0f) return here + ": " + Number(t) + " is not a time from 0 on";
        if (t > length) return here + ": " + Number(t) + " is past the clip's length " + Number(length);
        if (i > 0 && t < keys[i - 1].time)
            return here + ": keys must be in time order (" + Number(t) + " comes after " +
                   Number(keys[i - 1].time) + ")";
    }
    return {};
}

// The index of the last key at or before `time` (keys are in order and not empty).
template <class Key>
size_t KeyBefore(const std::vector<Key>& keys, float time) {
    // upper_bound finds the first key later than `time`, and the one before it is the answer. With
    // keys at 0, 0.5 and 1, time 0.5 finds index 2 and returns 1. Of several keys at the same time
    // the last wins. A time before the first key gives 0.
    auto it =
        std::upper_bound(keys.begin(), keys.end(), time, [](float t, const Key& k) { return t < k.time; });
    return it == keys.begin() ? 0 : static_cast<size_t>(it - keys.begin()) - 1;
}

}  // namespace

glm::vec3 BoneTrack::SamplePosition(float time) const {
    if (positions.empty()) return glm::vec3(0.0f);
    size_t i = KeyBefore(positions, time);
    // Holds the last key past the end and the first key before the start; an exact hit also
    // returns its key unblended.
    if (i + 1 >= positions.size() || time <= positions[i].time) return positions[i].value;
    const PositionKey &a = positions[i], &b = positions[i + 1];
    const float span = b.time - a.time;
    // With keys at 0 and 0.5, time 0.2 mixes 0.4 of the way from the first to the second.
    return span > 0.0f ? glm::mix(a.value, b.value, (time - a.time) / span) : b.value;
}

glm::quat BoneTrack::SampleRotation(float time) const {
    if (rotations.empty()) return glm::quat(1.0f, 0.0f, 0.0f, 0.0f);
    size_t i = KeyBefore(rotations, time);
    if (i + 1 >= rotations.size() || time <= rotations[i].time) return rotations[i].value;
    const RotationKey &a = rotations[i], &b = rotations[i + 1];
    const float span = b.time - a.time;
    if (span <= 0.0f) return b.value;
    // q and -q are the same rotation; flipping the sign when the dot product is negative makes
    // slerp take the shorter arc.
    glm::quat to = glm::dot(a.value, b.value) < 0.0f ? -b.value : b.value;
    // slerp falls back to a linear mix for nearly equal rotations, which can leave unit length
    // slightly, hence the normalize.
    return glm::normalize(glm::slerp(a.value, to, (time - a.time) / span));
}

// Times are compared exactly, so only animators whose clocks agree to the last bit share an entry.
// The returned pointer holds only until the next call of At or Clear: a later call may grow
// `_entries` and move the poses, or reuse the slot.
const ClipSamples::Pose* ClipSamples::At(const AnimationClip& clip, float t) {
    // Few clips play at once (a level's enemies, coins and player): a short row to search. Past
    // kMostTimes different times a step, the animator samples for itself, so a crowd playing
    // apart never pays more than a few comparisons each.
    for (size_t i = 0; i < _used; ++i)
        if (_entries[i].clip == &clip && _entries[i].t == t) return &_entries[i].pose;
    if (_used == kMostTimes) return nullptr;
    if (_used == _entries.size()) _entries.emplace_back();
    Entry& e = _entries[_used++];
    e.clip = &clip;
    e.t = t;
    const size_t n = clip.tracks.size();
    e.pose.positions.resize(n);
    e.pose.rotations.resize(n);
    for (size_t i = 0; i < n; ++i) {
        const BoneTrack& track = clip.tracks[i];
        // A track without keys leaves its slot unset, possibly with a value from an earlier step,
        // so readers must check the track's own list first, as Animator::Pose does.
        if (!track.positions.empty()) e.pose.positions[i] = track.SamplePosition(t);
        if (!track.rotations.empty()) e.pose.rotations[i] = track.SampleRotation(t);
    }
    return &e.pose;
}

// Length is checked first because the key times are measured against it. Fixes are made in place,
// so a clip that fails may already have some of its rotations normalised.
std::string AnimationClip::Validate() {
    if (!std::isfinite(length) || length <= 0.0f)
        return "length: " + Number(length) + " is not a positive number of seconds";
    for (size_t i = 0; i < tracks.size(); ++i) {
        BoneTrack& t = tracks[i];
        const std::string at = "tracks[" + std::to_string(i) + "]";
        for (size_t j = 0; j < i; ++j)
            if (tracks[j].bone == t.bone)
                return at + ".bone: \"" + t.bone + "\" already has a track (tracks[" + std::to_string(j) +
                       "])";
        if (auto e = CheckTimes(t.positions, at + ".positions", length); !e.empty()) return e;
        if (auto e = CheckTimes(t.rotations, at + ".rotations", length); !e.empty()) return e;
        for (size_t k = 0; k < t.rotations.size(); ++k) {
            glm::quat& q = t.rotations[k].value;
            const float n = glm::length(q);
            // A length near zero has no direction to recover, and dividing by it would give
            // meaningless values. A usable key such as (0, 0, 0, 2) becomes (0, 0, 0, 1).
            if (!std::isfinite(n) || n < 1e-6f)
                return at + ".rotations[" + std::to_string(k) +
                       "].value: not a rotation (a quaternion of length " + Number(n) + ")";
            q /= n;
        }
    }
    return {};
}

std::shared_ptr<AnimationClip> AnimationClip::FromJson(std::string_view text, const std::string& where,
                                                       std::string& error) {
    auto clip = std::make_shared<AnimationClip>();
    Json::ReadOptions options;
    options.strict = true;  // a misspelt key in a content file is a mistake, not something to skip
    Json::ReadReport report = Json::ReadText(text, *clip, options);
    if (!report.Ok()) {
        error = where + ": " + report.Summary();
        return nullptr;
    }
    if (std::string problem = clip->Validate(); !problem.empty()) {
        error = where + ": " + problem;
        return nullptr;
    }
    return clip;
}

std::shared_ptr<AnimationClip> AnimationClip::LoadFile(const std::string& fullPath, std::string& error) {
    std::string text;
    if (!Files::ReadText(fullPath, text, &error)) return nullptr;
    return FromJson(text, fullPath, error);
}

float AnimationClip::WrapTime(float elapsed) const {
    // Written as a negated test so that NaN, like zero and negative times, gives 0.
    if (!(elapsed > 0.0f)) return 0.0f;
    if (!loop) return std::min(elapsed, length);
    // With length 1, an elapsed 2.5 gives 0.5, and exactly 2 gives 0, so a looping clip restarts
    // rather than showing its end. Without looping both give 1.
    float t = std::fmod(elapsed, length);
    return t < 0.0f ? t + length : t;
}

void RegisterAnimationAssetLoaders() {
    static std::once_flag once;
    std::call_once(once, [] {
        Assets::RegisterLoader<AnimationClip>(
            [](const std::string& path, std::string& error) { return AnimationClip::LoadFile(path, error); });
    });
}

}  // namespace Platform
