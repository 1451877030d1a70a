#pragma once
// The built-in player behind --autoplay. It is a pointer source like a recorded timeline, so it
// reaches the game through the same input path as a finger: every frame, before the world
// ticks, it looks at what the last frame left (the level's phase, the player's arms, what stands
// on the track ahead, the screens that are up) and says whether the finger is down and where.
//
// What it does, as a good player would: taps the start control, presses when something to
// punch lies ahead, lifts when the punch that the stretch has built up reaches past it (or
// sooner, before the body would run into it), follows the tutorial's prompts, holds the final
// stretch until just short of the last-stretch mark and lifts there, and taps the win screen's control once the
// coins have been counted. With `FinalPolicy::None` it plays the same way up to the finish line
// and then never presses again: the game throws the last punch by itself, unstretched.
#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include <glm/vec3.hpp>

#include "platform/core/Ref.h"
#include "platform/input/PointerSource.h"

namespace Platform {
class Button;
class Object;
class World;
}  // namespace Platform

namespace Punchrun {

class CoinInTheGlass;
class EnemyManager;
class LevelManager;
class MoneybagHandler;
class PlayerManager;

class Autoplayer : public Platform::PointerSource {
public:
    // What it does past the finish line: a well-timed final stretch (the best play), or nothing
    // at all, to see what a player who never touches the screen there gets.
    enum class FinalPolicy { Best, None };
    // The command line's names for the policies ("best", "none"); nullopt for any other name.
    static std::optional<FinalPolicy> FinalPolicyNamed(const std::string& name);

    // How it judges a punch; the defaults are what it plays with.
    struct Tuning {
        // A target further ahead than this (world units along the track) does not start a press.
        float pressWindow = 28.0f;
        // Targets this close behind the first one ahead are taken in the same punch.
        float groupWindow = 6.0f;
        // World units taken off the reach the fist has into a target, so that a graze that a
        // rounding could turn into a miss does not count as a hit.
        float reachMargin = 0.1f;
        // The body's reach: how close a target may come before the body runs into it.
        float bodyReach = 2.0f;
        // Targets further than this to either side of the track are out of every fist's way.
        float sideReach = 4.0f;
        // Seconds to look at the counted coins on the win screen before tapping on.
        float winPause = 0.5f;
        // Seconds the tutorial's hold prompt is looked at before the finger goes down.
        float promptReaction = 0.5f;
        // Simulated seconds a level may take, from its scene coming alive to the next one's, before
        // it says, once, in a log warning, where it is stuck and what it is doing; a longer track
        // adds its length walked at stuckPace (track units a second, a third of the walking
        // speed, so stops to punch fit in), so that a level of any length can be played to its end.
        float stuckAfter = 180.0f;
        float stuckPace = 2.0f;
        FinalPolicy finalPolicy = FinalPolicy::Best;
        // Seconds of walk short of the last-stretch mark at which the best final play lifts,
        // besides the frame it needs: 0 is the well-timed release; more plays a hasty one.
        float finalLiftLead = 0.0f;
        // Frames off its chosen release in play, to see how exact a level asks the player to be:
        // negative lifts that many frames before the frame whose punch it would throw (the
        // punch's reach forecast by its growth over the last frame), positive holds that many
        // frames past it, whatever the body then runs into.
        int releaseShift = 0;
    };

    explicit Autoplayer(Platform::World& world);
    Autoplayer(Platform::World& world, Tuning tuning);

    std::optional<Platform::PointerSample> Sample(int64_t frame) override;

    // What it has done so far, for tools and tests.
    struct Stats {
        int starts = 0;   // taps on the start control
        int punches = 0;  // lifts that threw a punch in play
        int nexts = 0;    // taps on the win screen's control
        int tutorialPresses = 0;
        int bumps = 0;  // times the body ran into something
    };
    const Stats& GetStats() const { return _stats; }

    // Why the last frame's finger is what it is, in a few words (for a debugging overlay).
    const std::string& Intent() const { return _intent; }

    // Where it stands and what it does, in one line: the level's scene, phase, the player's place
    // on the track, and the intent; `seconds` is how long the level has run.
    std::string Describe(double seconds) const;
    // The stuck warning once it has been given (empty until then).
    const std::string& Stuck() const { return _stuck; }
    // Simulated seconds the current level may take before it counts as stuck.
    double StuckBound() const;

private:
    struct Target {
        double armPercent;  // on the right arm's path
        float ahead;        // world units along the track from the character
        double window;      // how near the fist's centre must come (right arm percent) to touch it
        // For the trace, which prints its path; set on the targets worked out against the arm.
        const Platform::Object* object = nullptr;
    };
    // Where the right fist would stand, frame by frame, if the finger lifted now: the punch
    // moves it one whole arm path per second, a frame's travel at a time, and then it rests on
    // the last stop while the arm comes back. The physics sweeps a fist that fast from stop to
    // stop, so it touches everything between where it leaves and its furthest stop.
    struct Punch {
        double from = 0.0;          // right arm percent the fist leaves from
        std::vector<double> stops;  // right arm percents, the resting one last
        int framesToFirstStop = 0;  // spring-back frames before the fist leaves the character
        double Furthest() const;
    };

    void Decide();
    void TraceFrame();
    void WatchProgress();
    void DecideTutorial(LevelManager& level, PlayerManager& player);
    void DecidePlaying(LevelManager& level, PlayerManager& player);
    void DecideHitting(LevelManager& level, PlayerManager& player);
    void DecideWin(LevelManager& level);
    // Whether the character will stand on the last-stretch mark within the next two frames.
    bool ReachesTheMarkSoon(LevelManager& level, PlayerManager& player) const;
    // Taps the first live control whose click calls `method`, when the UI can find it under
    // the finger; false when no such control can be hit yet.
    bool TapControl(const char* method);
    // Every target ahead, nearest first. The arm's view of a target (armPercent, window, name) is
    // worked out only for those within groupWindow (or detailWithin, if more) of the nearest:
    // the decision reads no others; the rest keep armPercent 0 and window -1.
    std::vector<Target> TargetsAhead(LevelManager& level, PlayerManager& player, float detailWithin = 0.0f) const;
    void MeasureArmRate(LevelManager& level, PlayerManager& player);
    double ArmPerUnit(LevelManager& level, PlayerManager& player) const;
    Punch PredictPunch(LevelManager& level, PlayerManager& player) const;
    static bool Touches(const Punch& punch, const Target& target);

    void Hold(const char* why);
    void Lift(const char* why);

    Platform::World& _world;
    Tuning _tuning;
    Stats _stats;
    std::string _intent;

    bool _down = false;
    glm::vec2 _at{0.0f};
    // A tap in progress: the finger went down on a control and lifts in the next frame.
    bool _tapping = false;
    // The level object the current run of decisions belongs to (a new level starts afresh).
    const void* _level = nullptr;
    double _winSeenAt = -1.0;
    double _promptSeenAt = -1.0;
    bool _nextTapped = false;
    bool _startTapped = false;
    // Arm percent per world unit walked, measured while the character walks (curves change it).
    double _armPerUnit = 0.0;
    double _lastTrack = -1.0, _lastArm = -1.0;
    // The level's enemies, money bags and glass boxes, found once per level.
    mutable const void* _targetsOf = nullptr;
    mutable std::vector<Platform::Ref<EnemyManager>> _enemies;
    mutable std::vector<Platform::Ref<MoneybagHandler>> _bags;
    mutable std::vector<Platform::Ref<CoinInTheGlass>> _boxes;
    // Where on the track each of them last stood: most stand still until hit, and finding the
    // nearest track point again for an unmoved object is the costliest part of looking ahead.
    struct OnTrack {
        glm::vec3 at{0.0f};
        uint64_t trackVersion = 0;
        double percent = 0.0;
        float sideways = 0.0f;  // level distance from the track there
        glm::vec3 along{0.0f, 0.0f, 1.0f};  // the track's level direction there
    };
    mutable std::unordered_map<const Platform::Object*, OnTrack> _onTrack;
    // How long the current level has run, for the stuck warning.
    const void* _watchedLevel = nullptr;
    double _levelSince = 0.0;
    int _punchesAtLevelStart = 0;
    // The win line waits for the coins to be counted; what it says of the walk is taken when the
    // win screen first shows.
    double _wonAfter = 0.0;
    int _punchesToWin = 0;
    bool _winLineSaid = false;
    // The release shift's state: the last frame's predicted reach, and frames still to hold late.
    double _lastFurthest = -1.0;
    int _lateFrames = -1;
    bool _wasBumped = false;
    bool _stuckReported = false;
    std::string _stuck;
};

}  // namespace Punchrun
