#include "game/Autoplayer.h"

#include <algorithm>
#include <cmath>
#include <exception>

#include "gameplay/CoinInTheGlass.h"
#include "gameplay/EnemyManager.h"
#include "gameplay/LevelManager.h"
#include "gameplay/MoneybagHandler.h"
#include "gameplay/PlayerManager.h"
#include "platform/core/Screen.h"
#include "platform/core/World.h"
#include "platform/physics/BoxCollider.h"
#include "platform/spline/PathMesh.h"
#include "platform/spline/SplineFollower.h"
#include "platform/spline/SplinePath.h"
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

bool CallsMethod(const Platform::Button& button, const char* method) {
    return std::any_of(button.onClick.begin(), button.onClick.end(),
                       [&](const Platform::MethodBinding& b) { return b.method == method && b.target; });
}

}  // namespace

Autoplayer::Autoplayer(Platform::World& world) : Autoplayer(world, Tuning{}) {}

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
    return PointerSample{_down, _at};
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
    if (holdPrompt && !_down) {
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
    if (player.bumped) return Lift("bumped");
    const std::vector<Target> targets = TargetsAhead(level, player);
    if (!_down) {
        const bool canPress = level.inputState == LevelManager::InputState::Active && !player.stretch;
        if (canPress && !targets.empty() && targets.front().ahead <= _tuning.pressWindow)
            Hold("stretch");
        else
            _intent = "walk";
        return;
    }
    if (!player.stretch) {
        // The press was not taken (a punch still under way) or a bump cut the stretch short.
        return Lift("stretch lost");
    }
    if (targets.empty()) {
        ++_stats.punches;
        return Lift("nothing left ahead");
    }

    // Lift once the punch reaches past every target of the group in front, or before the body
    // would walk into the first one while the arms still spring back.
    const double reach = ReachIfReleased(level, player);
    const double armLength = player.rightSP->path ? player.rightSP->path->Length() : level.wayLength;
    const double margin = armLength > 0.0 ? _tuning.reachMargin / armLength : 0.0;
    double groupEnd = targets.front().armPercent;
    for (const Target& t : targets)
        if (t.ahead <= targets.front().ahead + _tuning.groupWindow)
            groupEnd = std::max(groupEnd, t.armPercent);

    const float span = static_cast<float>(player.rightArm->ClipTo() - player.rightArm->ClipFrom());
    const float stretch = level.wayLength * span;
    const float springBack = (1.0f - TubeStart) / SpringBackSpeed(stretch);
    const float safe = WalkAfterRelease * springBack + _tuning.bodyReach;
    if (reach >= groupEnd + margin || targets.front().ahead <= safe) {
        ++_stats.punches;
        Lift("punch");
        return;
    }
    _intent = "stretch";
}

void Autoplayer::DecideHitting(LevelManager& level, PlayerManager& player) {
    // The last punch's reach grows with the stretch, and the game throws it by itself at the
    // last-stretch mark: press as soon as a press is taken and keep holding.
    if (player.stretch) {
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
    if (_winSeenAt < 0.0) _winSeenAt = now;
    // Watch the coins fly into the counter before moving on.
    if (level.coinTOUI || now - _winSeenAt < _tuning.winPause) {
        _intent = "counting coins";
        return;
    }
    if (!_nextTapped && TapControl("NextLevel")) {
        _nextTapped = true;
        ++_stats.nexts;
        _intent = "tap next";
    }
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

std::vector<Autoplayer::Target> Autoplayer::TargetsAhead(LevelManager& level, PlayerManager& player) const {
    std::vector<Target> out;
    const Platform::SplinePath* track = level.splineWay.TryGet();
    const Platform::SplineFollower* follower = player.playerSplineFollower.TryGet();
    const Platform::SplineProjector* rightSP = player.rightSP.TryGet();
    const Platform::SplinePath* armPath = rightSP ? rightSP->path.TryGet() : nullptr;
    if (!track || !follower || !armPath) return out;
    const double here = follower->Percent();
    const double finish = level.finishLine ? level.finishLine->Percent() : 1.0;
    const double length = level.wayLength;

    auto consider = [&](const Platform::Object& o) {
        const glm::vec3 at = o.GetTransform().Position();
        const double onTrack = track->Project(at);
        if (onTrack <= here || onTrack >= finish) return;
        glm::vec3 side = at - track->EvaluatePosition(onTrack);
        side.y = 0.0f;
        if (std::sqrt(side.x * side.x + side.z * side.z) > _tuning.sideReach) return;
        out.push_back({armPath->Project(at), static_cast<float>((onTrack - here) * length)});
    };
    for (EnemyManager* e : _world.FindAll<EnemyManager>()) {
        const auto* box = e->GetObject().GetComponent<Platform::BoxCollider>();
        if (!e->hit && (!box || box->IsEnabled())) consider(e->GetObject());
    }
    for (MoneybagHandler* m : _world.FindAll<MoneybagHandler>())
        if (!m->hit) consider(m->GetObject());
    for (CoinInTheGlass* g : _world.FindAll<CoinInTheGlass>())
        if (!g->coinEnabled) consider(g->GetObject());
    std::sort(out.begin(), out.end(), [](const Target& a, const Target& b) { return a.ahead < b.ahead; });
    return out;
}

double Autoplayer::ReachIfReleased(LevelManager& level, PlayerManager& player) const {
    const float span = static_cast<float>(player.rightArm->ClipTo() - player.rightArm->ClipFrom());
    const float boost = Boost(level.wayLength * span);
    const float p = static_cast<float>(player.rightSP->Percent());
    return level.WayLengthToPercent(level.PercentToWayLength(p) + boost * 350.0f);
}

}  // namespace Punchrun
