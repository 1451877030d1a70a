#include "game/Autoplayer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <exception>

#include "gameplay/CoinInTheGlass.h"
#include "gameplay/EnemyManager.h"
#include "gameplay/LevelManager.h"
#include "gameplay/MoneybagHandler.h"
#include "gameplay/PlayerManager.h"
#include "platform/core/Log.h"
#include "platform/core/Screen.h"
#include "platform/core/World.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/SphereCollider.h"
#include "platform/spline/PathMesh.h"
#include "platform/spline/SplineFollower.h"
#include "platform/spline/SplinePath.h"
#include "platform/spline/SplinePositioner.h"
#include "platform/spline/SplineProjector.h"
#include "platform/ui/Button.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/UiSystem.h"
#include "tutorial/TutorialManager.h"

namespace Punchrun {

using Platform::PointerSample;

namespace {

// The player's own numbers for a lift in play: the punch's speeds and reach follow from how far
// the arms were pulled (world units), and the character walks at this speed once the finger is up.
constexpr float WalkAfterRelease = 6.5f;
constexpr float TubeStart = 0.01765952f;

float SpringBackSpeed(float stretch) {
    const float a = stretch * 0.5f;
    return a < 1.0f ? 1.5f : a;
}

float Boost(float stretch) {
    const float b = stretch / 300.0f;
    return b <= 0.008f ? 0.02f : b;
}

// A point of the screen no control covers, for presses that are meant for the game itself.
glm::vec2 OpenScreenPoint(Platform::World& world) {
    const float w = static_cast<float>(Platform::Screen::Width());
    const float h = static_cast<float>(Platform::Screen::Height());
    const glm::vec2 candidates[] = {{0.5f * w, 0.4f * h},
                                    {0.5f * w, 0.25f * h},
                                    {0.5f * w, 0.6f * h},
                                    {0.25f * w, 0.4f * h},
                                    {0.75f * w, 0.4f * h}};
    const auto* ui = world.GetSystem<Platform::UiSystem>();
    if (!ui) return candidates[0];
    for (glm::vec2 p : candidates)
        if (!ui->HitTest(p)) return p;
    return candidates[0];
}

float FrameDelta(const Platform::World& world) {
    const float dt = world.Time().deltaTime;
    return dt > 0.0f ? dt : world.Time().fixedDeltaTime;
}

// Where a collider stands in the world: its centre, its object's axes and the scale along them.
struct ColliderFrame {
    glm::vec3 centre{0.0f};
    glm::vec3 axes[3];
    glm::vec3 scale{1.0f};
};

ColliderFrame FrameOf(const Platform::Collider& c) {
    const Platform::Transform& t = c.GetTransform();
    ColliderFrame f{t.Position(), {t.Right(), t.Up(), t.Forward()}, glm::abs(t.LossyScale())};
    for (int i = 0; i < 3; ++i) f.centre += f.axes[i] * (c.center[i] * f.scale[i]);
    return f;
}

// How far an object's contact shape reaches along a direction in the ground plane, from its
// position: the span [lo, hi] its colliders cover (their own, or when it has none, those inside
// it). A glass box is wide across the track but thin along it, and the fist only touches it in a
// frame when it stands within that thin span, so the span along the track is what counts.
struct Span {
    float lo = -0.5f, hi = 0.5f;
};

Span SpanAlong(const Platform::Object& o, glm::vec3 dir) {
    auto measure = [&](const std::vector<Platform::Collider*>& colliders, Span& out) {
        bool any = false;
        const glm::vec3 origin = o.GetTransform().Position();
        for (const Platform::Collider* c : colliders) {
            const ColliderFrame f = FrameOf(*c);
            const glm::vec3 &scale = f.scale, &centre = f.centre;
            const glm::vec3* axes = f.axes;
            float extent = 0.0f;
            if (const auto* box = dynamic_cast<const Platform::BoxCollider*>(c)) {
                for (int i = 0; i < 3; ++i)
                    extent += 0.5f * box->size[i] * scale[i] * std::abs(glm::dot(axes[i], dir));
            } else if (const auto* sphere = dynamic_cast<const Platform::SphereCollider*>(c)) {
                extent = sphere->radius * std::max({scale.x, scale.y, scale.z});
            } else {
                continue;
            }
            const float at = glm::dot(centre - origin, dir);
            if (!any) out = {at - extent, at + extent};
            out.lo = std::min(out.lo, at - extent);
            out.hi = std::max(out.hi, at + extent);
            any = true;
        }
        return any;
    };
    Span span;
    if (!measure(o.GetComponents<Platform::Collider>(), span))
        measure(o.GetComponentsInChildren<Platform::Collider>(true), span);
    return span;
}

// The right fist as the physics sees it: a ball of `radius` whose centre sits `offset` from the
// point of the arm path it stands on.
struct Fist {
    float radius = 0.5f;
    glm::vec3 offset{0.0f};
};

Fist FistOf(const Platform::Object& end) {
    Fist fist;
    if (const auto* sphere = end.GetComponent<Platform::SphereCollider>()) {
        const Platform::Transform& t = end.GetTransform();
        const glm::vec3 scale = glm::abs(t.LossyScale());
        fist.radius = sphere->radius * std::max({scale.x, scale.y, scale.z});
        fist.offset = t.TransformPoint(sphere->center) - t.Position();
        return fist;
    }
    // Any other shape: the ball that its widest ground span spans.
    const Span a = SpanAlong(end, {1.0f, 0.0f, 0.0f});
    const Span b = SpanAlong(end, {0.0f, 0.0f, 1.0f});
    fist.radius = std::max({0.5f * (a.hi - a.lo), 0.5f * (b.hi - b.lo), 0.05f});
    return fist;
}

// Where along the track (world units from the object's position, in the direction `along`) the
// fist's centre may stand and touch the object, as it runs past at `fistAt` (its centre where it
// comes level with the object). The fist rarely meets a target square on: it may pass over a
// low box's top edge or beside a narrow one, and then reaches less far into it than its radius.
// Boxes are taken as lined up with the track (their extent along each of its directions), which
// is how levels place them. Empty (lo > hi) when the fist passes clear.
Span TouchSpan(const Platform::Object& o, glm::vec3 along, glm::vec3 fistAt, const Fist& fist) {
    const glm::vec3 up(0.0f, 1.0f, 0.0f);
    const glm::vec3 side = glm::normalize(glm::cross(up, along));
    Span out{1.0f, -1.0f};
    auto measure = [&](const std::vector<Platform::Collider*>& colliders) {
        bool any = false;
        const glm::vec3 origin = o.GetTransform().Position();
        for (const Platform::Collider* c : colliders) {
            const ColliderFrame f = FrameOf(*c);
            const glm::vec3 &scale = f.scale, &centre = f.centre;
            const glm::vec3* axes = f.axes;
            const glm::vec3 rel = fistAt - centre;
            const float across = std::abs(glm::dot(rel, side)), height = std::abs(glm::dot(rel, up));
            float reach = 0.0f;
            if (const auto* box = dynamic_cast<const Platform::BoxCollider*>(c)) {
                glm::vec3 half(0.0f);  // along, up, side
                for (int i = 0; i < 3; ++i) {
                    const float h = 0.5f * box->size[i] * scale[i];
                    half += h * glm::vec3(std::abs(glm::dot(axes[i], along)), std::abs(glm::dot(axes[i], up)),
                                          std::abs(glm::dot(axes[i], side)));
                }
                const float gapSide = std::max(0.0f, across - half.z),
                            gapUp = std::max(0.0f, height - half.y);
                const float gap2 = gapSide * gapSide + gapUp * gapUp;
                if (gap2 >= fist.radius * fist.radius) continue;
                reach = half.x + std::sqrt(fist.radius * fist.radius - gap2);
            } else if (const auto* sphere = dynamic_cast<const Platform::SphereCollider*>(c)) {
                const float r = fist.radius + sphere->radius * std::max({scale.x, scale.y, scale.z});
                const float d2 = across * across + height * height;
                if (d2 >= r * r) continue;
                reach = std::sqrt(r * r - d2);
            } else {
                continue;
            }
            const float at = glm::dot(centre - origin, along);
            out.lo = any ? std::min(out.lo, at - reach) : at - reach;
            out.hi = any ? std::max(out.hi, at + reach) : at + reach;
            any = true;
        }
        return any;
    };
    if (o.GetComponents<Platform::Collider>().empty())
        measure(o.GetComponentsInChildren<Platform::Collider>(true));
    else
        measure(o.GetComponents<Platform::Collider>());
    return out;
}

bool CallsMethod(const Platform::Button& button, const char* method) {
    return std::any_of(button.onClick.begin(), button.onClick.end(),
                       [&](const Platform::MethodBinding& b) { return b.method == method && b.target; });
}

}  // namespace

Autoplayer::Autoplayer(Platform::World& world) : Autoplayer(world, Tuning{}) {}

std::optional<Autoplayer::FinalPolicy> Autoplayer::FinalPolicyNamed(const std::string& name) {
    if (name == "best") return FinalPolicy::Best;
    if (name == "none") return FinalPolicy::None;
    return std::nullopt;
}

Autoplayer::Autoplayer(Platform::World& world, Tuning tuning) : _world(world), _tuning(tuning) {}

std::optional<PointerSample> Autoplayer::Sample(int64_t) {
    if (_tapping) {
        // The second half of a tap: lift where the finger went down, so the control sees a click.
        _tapping = false;
        _down = false;
        return PointerSample{false, _at};
    }
    try {
        Decide();
    } catch (const std::exception&) {
        // Something it looked at went away in the middle of a scene change: keep the finger up
        // and look again next frame.
        _down = false;
        _intent = "waiting";
    }
    // PUNCHRUN_AUTOPLAY_TRACE=1 prints every frame's decision and the punch it predicted on
    // stderr, to compare with where the fist really went.
    static const bool trace = std::getenv("PUNCHRUN_AUTOPLAY_TRACE") != nullptr;
    if (trace) TraceFrame();
    WatchProgress();
    return PointerSample{_down, _at};
}

void Autoplayer::WatchProgress() {
    // The clock starts with the first level: the way there (splash and loading scenes) is
    // bounded by whoever runs the game (--frames).
    if (!_level) return;
    const double now = _world.Time().time;
    if (_level != _watchedLevel) {
        _watchedLevel = _level;
        _levelSince = now;
        _punchesAtLevelStart = _stats.punches;
        _stuckReported = false;
    }
    if (_stuckReported || now - _levelSince <= StuckBound()) return;
    _stuckReported = true;
    _stuck = Describe(now - _levelSince);
    Platform::Log::Warning(_stuck);
}

double Autoplayer::StuckBound() const {
    const LevelManager* level = LevelManager::Instance.TryGet();
    const double length = level ? std::max(0.0f, level->wayLength) : 0.0;
    return _tuning.stuckAfter + (_tuning.stuckPace > 0.0f ? length / _tuning.stuckPace : 0.0);
}

std::string Autoplayer::Describe(double seconds) const {
    std::string text = "autoplay: ";
    LevelManager* level = LevelManager::Instance.TryGet();
    char buffer[160];
    // A won level that stays on screen is not the level at fault: the next one never came.
    if (level && level->levelState == LevelManager::LevelState::Finished) {
        std::snprintf(buffer, sizeof buffer, "level '%s' was won, but no next level opened in %.0f s simulated; ",
                      _world.ActiveScene().name.c_str(), seconds);
        return text + buffer + "doing: " + _intent;
    }
    text += level ? "level '" + _world.ActiveScene().name + "'" : std::string("no level");
    std::snprintf(buffer, sizeof buffer, " not won after %.0f s simulated; ", seconds);
    text += buffer;
    if (level) {
        static const char* const states[] = {"tap to start", "playing", "final phase", "finished", "empty"};
        const int state = static_cast<int>(level->levelState);
        text += std::string("phase ") + (state >= 0 && state < 5 ? states[state] : "?");
        if (const PlayerManager* player = PlayerManager::Instance.TryGet();
            player && player->playerSplineFollower) {
            std::snprintf(buffer, sizeof buffer, ", at %.1f of %.1f track units%s%s",
                          player->playerSplineFollower->Percent() * level->wayLength, level->wayLength,
                          player->bumped ? ", bumped" : "", player->stretch ? ", stretching" : "");
            text += buffer;
        }
        text += "; ";
    }
    std::snprintf(buffer, sizeof buffer, "%d punches so far; doing: ", _stats.punches);
    return text + buffer + _intent;
}

void Autoplayer::TraceFrame() {
    LevelManager* level = LevelManager::Instance.TryGet();
    PlayerManager* player = PlayerManager::Instance.TryGet();
    if (!level || !player || !player->playerSplineFollower) return;
    const double here = player->playerSplineFollower->Percent();
    std::fprintf(stderr, "t=%.2f track=%.4f (%.1f) down=%d stretch=%d unstretch=%d bumped=%d %s",
                 _world.Time().time, here, here * level->wayLength, _down, player->stretch, player->unstretch,
                 player->bumped, _intent.c_str());
    if (player->rightArm && player->rightArm->EndFollower())
        std::fprintf(stderr, " fist=%.4f clip=%.4f..%.4f sp=%.4f", player->rightArm->EndFollower()->Percent(),
                     player->rightArm->ClipFrom(), player->rightArm->ClipTo(), player->rightSP->Percent());
    if (_intent == "punch" || _intent == "nothing left ahead") {
        const Punch p = PredictPunch(*level, *player);
        std::fprintf(stderr, " PRED first=%d stops:", p.framesToFirstStop);
        for (double st : p.stops) std::fprintf(stderr, " %.4f", st);
    }
    try {
        for (const Target& t : TargetsAhead(*level, *player, 30.0f))
            if (t.ahead < 30.0f)
                std::fprintf(stderr, " [%s ahead=%.2f arm=%.4f w=%.4f]", t.object ? t.object->Path().c_str() : "", t.ahead,
                             t.armPercent, t.window);
    } catch (const std::exception&) {
    }
    std::fprintf(stderr, "\n");
}

void Autoplayer::Hold(const char* why) {
    if (!_down) _at = OpenScreenPoint(_world);
    _down = true;
    _intent = why;
}

void Autoplayer::Lift(const char* why) {
    _down = false;
    _intent = why;
}

void Autoplayer::Decide() {
    LevelManager* level = LevelManager::Instance.TryGet();
    if (!level) {
        Lift("no level");
        return;
    }
    if (level != _level) {
        _level = level;
        _armPerUnit = 0.0;
        _lastTrack = _lastArm = -1.0;
        _winSeenAt = -1.0;
        _nextTapped = false;
        _startTapped = false;
    }
    PlayerManager* player = PlayerManager::Instance.TryGet();
    switch (level->levelState) {
        case LevelManager::LevelState::TaptoStart:
            if (_down) {
                Lift("ready to start");
            } else if (!_startTapped && TapControl("StartTheGame")) {
                _startTapped = true;
                ++_stats.starts;
                _intent = "tap start";
            }
            break;
        case LevelManager::LevelState::Playing:
            if (!player) return Lift("no player");
            if (TutorialManager::Instance)
                DecideTutorial(*level, *player);
            else
                DecidePlaying(*level, *player);
            break;
        case LevelManager::LevelState::Hitting:
            if (!player) return Lift("no player");
            DecideHitting(*level, *player);
            break;
        case LevelManager::LevelState::Finished:
            DecideWin(*level);
            break;
        case LevelManager::LevelState::Empty:
            Lift("nothing to do");
            break;
    }
}

void Autoplayer::DecideTutorial(LevelManager&, PlayerManager&) {
    // The lessons say what they want: the hold prompt asks for a press, the release prompt for
    // the lift. Lifting at any other moment would be the early release the tutorial punishes.
    TutorialManager& tutorial = *TutorialManager::Instance;
    const Platform::Object* panel = tutorial.Panel();
    const Platform::Object* releasePanel = tutorial.ReleasePanel();
    const bool holdPrompt = tutorial.tutState == tutorialState::Active && panel && panel->ActiveInHierarchy();
    const bool releasePrompt = releasePanel && releasePanel->ActiveInHierarchy();
    if (releasePrompt) {
        if (_down) Lift("tutorial: release");
        return;
    }
    if (!holdPrompt) _promptSeenAt = -1.0;
    if (holdPrompt && !_down) {
        // A player reads the prompt before pressing.
        const double now = _world.Time().time;
        if (_promptSeenAt < 0.0) _promptSeenAt = now;
        if (now - _promptSeenAt < _tuning.promptReaction) {
            _intent = "tutorial: reading the prompt";
            return;
        }
        ++_stats.tutorialPresses;
        Hold("tutorial: hold");
        return;
    }
    if (holdPrompt && _down) {
        // The prompt is up again while the finger is down: the press was not seen (or the game
        // froze); lift so that the next frame can press anew.
        Lift("tutorial: press again");
        return;
    }
    if (_down) _intent = "tutorial: holding";
}

void Autoplayer::DecidePlaying(LevelManager& level, PlayerManager& player) {
    if (player.bumped && !_wasBumped) ++_stats.bumps;
    _wasBumped = player.bumped;
    if (player.bumped) {
        _lateFrames = -1;
        return Lift("bumped");
    }
    MeasureArmRate(level, player);
    const std::vector<Target> targets = TargetsAhead(level, player);
    if (!_down) {
        const bool canPress = level.inputState == LevelManager::InputState::Active && !player.stretch;
        if (canPress && !targets.empty() && targets.front().ahead <= _tuning.pressWindow) {
            _lastFurthest = -1.0;
            Hold("stretch");
        } else {
            _intent = "walk";
        }
        return;
    }
    if (!player.stretch) {
        // The press was not taken (a punch still under way) or a bump cut the stretch short.
        _lateFrames = -1;
        return Lift("stretch lost");
    }
    if (_lateFrames >= 0) {
        // A late release: the punch was chosen some frames ago.
        if (_lateFrames-- > 0) {
            _intent = "stretch (late)";
            return;
        }
        _lateFrames = -1;
        ++_stats.punches;
        return Lift("punch (late)");
    }
    if (targets.empty()) {
        ++_stats.punches;
        return Lift("nothing left ahead");
    }

    // Lift when the punch this stretch would throw touches the whole group in front; settle for
    // the first target when waiting longer would let the body walk into it; lift anyway at the
    // last safe moment.
    Punch punch = PredictPunch(level, player);
    if (_tuning.releaseShift < 0) {
        // Lifting early: the punch this stretch throws some frames from now, its reach grown at
        // the rate it grew over the last frame.
        const double furthest = punch.Furthest();
        const double growth = _lastFurthest >= 0.0 ? std::max(0.0, furthest - _lastFurthest) : 0.0;
        _lastFurthest = furthest;
        for (double& stop : punch.stops) stop += growth * static_cast<double>(-_tuning.releaseShift);
    }
    const Target& first = targets.front();
    const float dt = FrameDelta(_world);
    bool all = true;
    for (const Target& t : targets)
        if (t.ahead <= first.ahead + _tuning.groupWindow && !Touches(punch, t)) all = false;
    const float speed = player.playerSplineFollower->followSpeed;
    const int punchFrames = punch.framesToFirstStop + static_cast<int>(punch.stops.size());
    auto safeAfter = [&](int frames) {
        const float walked = static_cast<float>(frames + 1) * speed * dt +
                             static_cast<float>(punchFrames) * WalkAfterRelease * dt;
        return first.ahead - walked > _tuning.bodyReach;
    };
    const bool touchesFirst = Touches(punch, first);
    if (all || (touchesFirst && !safeAfter(6)) || !safeAfter(1)) {
        _lastFurthest = -1.0;
        if (_tuning.releaseShift > 0) {
            _lateFrames = _tuning.releaseShift - 1;
            _intent = "stretch (late)";
            return;
        }
        ++_stats.punches;
        Lift(touchesFirst ? "punch" : "punch (too late to reach it)");
        return;
    }
    _intent = "stretch";
}

void Autoplayer::DecideHitting(LevelManager& level, PlayerManager& player) {
    if (_tuning.finalPolicy == FinalPolicy::None) {
        // Hands off: the game throws the last punch by itself at the last-stretch mark.
        if (_down) return Lift("final: hands off");
        _intent = "final punch (no press)";
        return;
    }
    // The last punch reaches further the longer the stretch, but the game throws it by itself
    // from the last-stretch mark, and from there it reaches only as far as a bare punch: press as
    // soon as a press is taken and lift on the last frame the character is short of the mark.
    if (player.stretch) {
        if (ReachesTheMarkSoon(level, player)) {
            Lift("final release");
            return;
        }
        Hold("final stretch");
        return;
    }
    if (_down) {
        // Held over from play (the finish cleared the stretch) or the throw has begun: lift so a
        // press can be a fresh one if the game still takes it.
        Lift("final: lift");
        return;
    }
    if (level.inputState == LevelManager::InputState::Active && !player.unstretch && player.once) {
        Hold("final stretch");
        return;
    }
    _intent = "final punch";
}

void Autoplayer::DecideWin(LevelManager& level) {
    if (_down) return Lift("won");
    const Platform::Object* win = level.winCanvas.TryGet();
    if (!win || !win->ActiveInHierarchy()) {
        _intent = "waiting for the win screen";
        return;
    }
    const double now = _world.Time().unscaledTime;
    if (_winSeenAt < 0.0) {
        _winSeenAt = now;
        _wonAfter = _world.Time().time - _levelSince;
        _punchesToWin = _stats.punches - _punchesAtLevelStart;
        _winLineSaid = false;
    }
    // Watch the coins fly into the counter before moving on.
    if (level.coinTOUI || now - _winSeenAt < _tuning.winPause) {
        _intent = "counting coins";
        return;
    }
    if (!_winLineSaid) {
        // One line per level won, once its coins are counted: how long the walk took, and what
        // the final punch made of it.
        _winLineSaid = true;
        char buffer[200];
        std::snprintf(buffer, sizeof buffer,
                      "autoplay: level '%s' won after %.1f s simulated, %d punches, multiplier %d, %d coins",
                      _world.ActiveScene().name.c_str(), _wonAfter, _punchesToWin, level.multiply, level.score);
        Platform::Log::Info(buffer);
    }
    if (!_nextTapped && TapControl("NextLevel")) {
        _nextTapped = true;
        ++_stats.nexts;
        _intent = "tap next";
    }
}

bool Autoplayer::ReachesTheMarkSoon(LevelManager& level, PlayerManager& player) const {
    const Platform::SplineFollower* follower = player.playerSplineFollower.TryGet();
    const Platform::SplinePositioner* mark = level.lastStretch.TryGet();
    if (!follower || !mark || level.wayLength <= 0.0f) return false;
    // What the last frame left, the frame this lift lands in, and one frame to spare: a lift in
    // the frame the mark is reached would be overridden by the thrown punch.
    const double perSecond = follower->followSpeed / level.wayLength;
    const double ahead = perSecond * (2.0 * FrameDelta(_world) + std::max(0.0f, _tuning.finalLiftLead));
    return follower->Percent() + ahead >= mark->Percent();
}

bool Autoplayer::TapControl(const char* method) {
    auto* ui = _world.GetSystem<Platform::UiSystem>();
    if (!ui) return false;
    for (Platform::Button* button : _world.FindAll<Platform::Button>()) {
        if (!button->interactable || !CallsMethod(*button, method)) continue;
        Platform::Object& control = button->GetObject();
        // The control's own rectangle first, then those of the pictures inside it; a point
        // counts only if the UI would hand a press there to this control.
        for (Platform::RectTransform* rect : control.GetComponentsInChildren<Platform::RectTransform>()) {
            const Platform::ScreenRect r = rect->Rect();
            if (r.Size().x <= 0.0f || r.Size().y <= 0.0f) continue;
            for (float fy : {0.5f, 0.3f, 0.7f})
                for (float fx : {0.5f, 0.3f, 0.7f}) {
                    const glm::vec2 p = r.min + r.Size() * glm::vec2(fx, fy);
                    if (ui->HitTest(p) != &control) continue;
                    _at = p;
                    _down = true;
                    _tapping = true;
                    return true;
                }
        }
    }
    return false;
}

std::vector<Autoplayer::Target> Autoplayer::TargetsAhead(LevelManager& level, PlayerManager& player,
                                                         float detailWithin) const {
    std::vector<Target> out;
    const Platform::SplinePath* track = level.splineWay.TryGet();
    const Platform::SplineFollower* follower = player.playerSplineFollower.TryGet();
    const Platform::SplineProjector* rightSP = player.rightSP.TryGet();
    const Platform::SplinePath* armPath = rightSP ? rightSP->path.TryGet() : nullptr;
    if (!track || !follower || !armPath) return out;
    const double here = follower->Percent();
    const double finish = level.finishLine ? level.finishLine->Percent() : 1.0;
    const double length = level.wayLength;
    const double perUnit = ArmPerUnit(level, player);
    const Platform::PathMesh* arm = player.rightArm.TryGet();
    const Platform::SplineFollower* end =
        arm ? arm->GetObject().GetComponentInChildren<Platform::SplineFollower>(true) : nullptr;
    const Fist fist = end ? FistOf(end->GetObject()) : Fist{};

    // Every target ahead gets its place on the track (remembered while it stands still); only
    // those the decision reads, the first one ahead and the ones grouped with it, are then worked
    // out against the arm. The list keeps every target ahead, in the order it always had, so the
    // sort below ranks them exactly as before.
    struct Candidate {
        const Platform::Object* object;
        glm::vec3 at;
        glm::vec3 along;
    };
    std::vector<Candidate> candidates;
    auto consider = [&](const Platform::Object& o) {
        const glm::vec3 at = o.GetTransform().Position();
        OnTrack& placed = _onTrack[&o];
        if (placed.trackVersion == 0 || placed.at != at || placed.trackVersion != track->BuildVersion() + 1) {
            placed.at = at;
            placed.trackVersion = track->BuildVersion() + 1;
            placed.percent = track->Project(at);
            // What follows depends only on the track position: worked out when it changes.
            glm::vec3 side = at - track->EvaluatePosition(placed.percent);
            side.y = 0.0f;
            placed.sideways = std::sqrt(side.x * side.x + side.z * side.z);
            glm::vec3 along = track->Evaluate(placed.percent).forward;
            along.y = 0.0f;
            placed.along = glm::length(along) > 0.0f ? glm::normalize(along) : glm::vec3(0.0f, 0.0f, 1.0f);
        }
        const double onTrack = placed.percent;
        if (onTrack <= here || onTrack >= finish) return;
        if (placed.sideways > _tuning.sideReach) return;
        out.push_back({0.0, static_cast<float>((onTrack - here) * length), -1.0, {}});
        candidates.push_back({&o, at, placed.along});
    };
    // The fist touches a target while its centre is within the object's touch span along the
    // track (less a little for safety). One that the fist passes clear of keeps an empty window:
    // the player still has to get past it somehow.
    auto detail = [&](Target& target, const Candidate& c) {
        const double armAt = armPath->Project(c.at);
        const Span span = TouchSpan(*c.object, c.along, armPath->EvaluatePosition(armAt) + fist.offset, fist);
        const bool clear = span.lo > span.hi;
        target.armPercent = armAt + (clear ? 0.0 : 0.5 * (span.lo + span.hi) * perUnit);
        target.window =
            clear ? -1.0 : std::max(0.0f, 0.5f * (span.hi - span.lo) - _tuning.reachMargin) * perUnit;
        target.object = c.object;
    };
    // What can stand in the way is placed with the level; looked up once per level.
    if (_targetsOf != _level) {
        _targetsOf = _level;
        _enemies.clear();
        _bags.clear();
        _boxes.clear();
        _onTrack.clear();
        for (EnemyManager* e : _world.FindAll<EnemyManager>()) _enemies.emplace_back(e);
        for (MoneybagHandler* m : _world.FindAll<MoneybagHandler>()) _bags.emplace_back(m);
        for (CoinInTheGlass* g : _world.FindAll<CoinInTheGlass>()) _boxes.emplace_back(g);
    }
    for (const Platform::Ref<EnemyManager>& ref : _enemies) {
        EnemyManager* e = ref.TryGet();
        if (!e) continue;
        const auto* box = e->GetObject().GetComponent<Platform::BoxCollider>();
        if (!e->hit && (!box || box->IsEnabled())) consider(e->GetObject());
    }
    for (const Platform::Ref<MoneybagHandler>& ref : _bags)
        if (MoneybagHandler* m = ref.TryGet(); m && !m->hit) consider(m->GetObject());
    // A broken box has its outer collider off, and so has a pass-through one once it has opened
    // (from its first frame, or when the player comes near it): neither needs a punch.
    for (const Platform::Ref<CoinInTheGlass>& ref : _boxes) {
        CoinInTheGlass* g = ref.TryGet();
        if (!g) continue;
        const auto* box = g->GetObject().GetComponent<Platform::BoxCollider>();
        if (!g->coinEnabled && box && box->IsEnabled()) consider(g->GetObject());
    }
    if (!out.empty()) {
        float nearest = out.front().ahead;
        for (const Target& t : out) nearest = std::min(nearest, t.ahead);
        const float detailed = nearest + std::max(_tuning.groupWindow, detailWithin);
        for (size_t i = 0; i < out.size(); ++i)
            if (out[i].ahead <= detailed) detail(out[i], candidates[i]);
    }
    std::sort(out.begin(), out.end(), [](const Target& a, const Target& b) { return a.ahead < b.ahead; });
    return out;
}

void Autoplayer::MeasureArmRate(LevelManager& level, PlayerManager& player) {
    const double track = player.playerSplineFollower->Percent();
    const double arm = player.rightSP->Percent();
    const double walked = (track - _lastTrack) * level.wayLength;
    if (_lastTrack >= 0.0 && walked > 0.01 && walked < 5.0) {
        const double rate = (arm - _lastArm) / walked;
        if (rate > 0.0) _armPerUnit = _armPerUnit > 0.0 ? 0.8 * _armPerUnit + 0.2 * rate : rate;
    }
    _lastTrack = track;
    _lastArm = arm;
}

double Autoplayer::ArmPerUnit(LevelManager& level, PlayerManager& player) const {
    if (_armPerUnit > 0.0) return _armPerUnit;
    const Platform::SplinePath* armPath = player.rightSP->path.TryGet();
    const double length = armPath ? armPath->Length() : level.wayLength;
    return length > 0.0 ? 1.0 / length : 0.0;
}

Autoplayer::Punch Autoplayer::PredictPunch(LevelManager& level, PlayerManager& player) const {
    // The player's own arithmetic for a lift in this frame, one frame's walk from what the last
    // frame left.
    Punch punch;
    const float dt = FrameDelta(_world);
    const double perUnit = ArmPerUnit(level, player);
    const double here = player.rightSP->Percent() + player.playerSplineFollower->followSpeed * dt * perUnit;
    const float span = static_cast<float>(player.rightArm->ClipTo() - player.rightArm->ClipFrom());
    const float stretch = level.wayLength * span;
    const float springSpeed = SpringBackSpeed(stretch);
    const double reach = level.WayLengthToPercent(level.PercentToWayLength(static_cast<float>(here)) +
                                                  Boost(stretch) * 350.0f);
    // The tube springs back first, a step per frame, the release frame included.
    float tube = TubeStart;
    int frames = 0;
    while (1.0f - tube > 0.0f && frames < 10000) {
        tube += dt * springSpeed;
        ++frames;
    }
    punch.framesToFirstStop = frames;
    // The fist waits where the stretch left it (at the character) until it is thrown.
    const Platform::SplineFollower* end = player.rightArm->EndFollower();
    punch.from = end ? end->Percent() : here;
    // Then the tip leaves from where the character stood a frame earlier and grows a frame's
    // travel at a time until it is past the reach; there the fist rests, a tenth of a frame's
    // travel back, while the tube comes home.
    double tip = here + (frames - 1) * WalkAfterRelease * dt * perUnit + dt;
    for (int i = 0; i < 1000; ++i) {
        if (tip > reach || tip >= 1.0) {
            punch.stops.push_back(tip - dt / 10.0f);
            break;
        }
        punch.stops.push_back(tip);
        tip += dt;
    }
    return punch;
}

double Autoplayer::Punch::Furthest() const {
    return stops.empty() ? from : std::max(from, *std::max_element(stops.begin(), stops.end()));
}

bool Autoplayer::Touches(const Punch& punch, const Target& target) {
    if (target.window < 0.0) return false;
    const double nearest = std::min(punch.from, punch.stops.empty() ? punch.from : punch.stops.front());
    return target.armPercent + target.window >= nearest &&
           target.armPercent - target.window <= punch.Furthest();
}

}  // namespace Punchrun
