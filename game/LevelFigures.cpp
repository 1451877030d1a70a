/*
 * Follows the first level of a run frame by frame and writes its results to a file once the win
 * screen has finished counting. AfterFrame fills in whatever has just become known and returns
 * early until the score has settled. The text ToJson writes is what FromJson reads back, so a key
 * changed in one has to change in the other.
 */
#include "game/LevelFigures.h"

#include <cstdio>
#include <nlohmann/json.hpp>

#include "game/Autoplayer.h"
#include "gameplay/CoinToUI.h"
#include "gameplay/CollisionDetection.h"
#include "gameplay/GameplayTags.h"
#include "gameplay/LevelManager.h"
#include "platform/core/World.h"
#include "platform/io/Files.h"

namespace Punchrun {

std::string LevelRunFigures::ToJson() const {
    nlohmann::ordered_json j;
    j["scene"] = scene;
    j["won"] = won;
    j["walkSeconds"] = walkSeconds;
    j["punches"] = punches;
    j["bumps"] = bumps;
    j["coinsAvailable"] = coinsAvailable;
    j["coinsTaken"] = coinsTaken;
    j["multiplier"] = multiplier;
    j["coins"] = coins;
    return j.dump() + "\n";
}

std::optional<LevelRunFigures> LevelRunFigures::FromJson(const std::string& text, std::string& error) {
    const auto j = nlohmann::json::parse(text, nullptr, false);
    if (j.is_discarded() || !j.is_object()) {
        error = "not a JSON object";
        return std::nullopt;
    }
    // A missing key makes at() throw, and so does get() on a wrong type such as a string for a
    // number. The caller then gets the library's message and no half-filled object.
    try {
        LevelRunFigures f;
        f.scene = j.at("scene").get<std::string>();
        f.won = j.at("won").get<bool>();
        f.walkSeconds = j.at("walkSeconds").get<double>();
        f.punches = j.at("punches").get<int>();
        f.bumps = j.at("bumps").get<int>();
        f.coinsAvailable = j.at("coinsAvailable").get<int>();
        f.coinsTaken = j.at("coinsTaken").get<int>();
        f.multiplier = j.at("multiplier").get<int>();
        f.coins = j.at("coins").get<int>();
        return f;
    } catch (const std::exception& e) {
        error = e.what();
        return std::nullopt;
    }
}

// With 40 loose coins, no bags and one shower whose count is 20, this gives 60.
int CoinsAvailable(const Platform::World& world) {
    int coins = static_cast<int>(world.FindObjectsWithTag(Tags::Coin).size());
    coins += static_cast<int>(world.FindObjectsWithTag(Tags::CoinBag).size()) * CollisionDetection::CoinBagCoins;
    for (const CoinToUI* shower : world.FindAll<CoinToUI>()) coins += shower->count;
    return coins;
}

// True means the run may carry on, not that the file exists: a level that never reaches Finished
// leaves nothing written.
bool LevelFigures::AfterFrame(Platform::World& world, const Autoplayer* player) {
    LevelManager* level = LevelManager::Instance.TryGet();
    if (_written || !level) return true;
    if (_level != level) {
        if (_level) return true;  // only the first level the run opens
        _level = level;
        _figures.scene = world.ActiveScene().name;
        _figures.coinsAvailable = CoinsAvailable(world);
        // The player's counters may already have moved, so the figures are differences from these
        // starting values. Without a player both stay 0.
        if (player) {
            _punchesBefore = player->GetStats().punches;
            _bumpsBefore = player->GetStats().bumps;
        }
    }
    using State = LevelManager::LevelState;
    const double now = world.Time().time;
    // A negative time means "not seen yet", so the first frame in a state sets the mark and later
    // frames leave it alone.
    if (level->levelState == State::Playing && _playingAt < 0.0) _playingAt = now;
    if ((level->levelState == State::Hitting || level->levelState == State::Finished) && _finishAt < 0.0)
        _finishAt = now;
    // What was taken: the counter and the coins still flying into it, before the bonus is added.
    if (level->levelState == State::Finished && level->once1 && _takenBeforeBonus < 0)
        _takenBeforeBonus = level->score + level->count;
    // Counted: the bonus is added (once1 cleared) and no coin is still on its way.
    if (level->levelState != State::Finished || level->once1 || level->count != 0 || level->coinTOUI) return true;
    _figures.won = true;
    // Play seen at 12.5 and the finish at 33.9 give 21.4 seconds; if either mark is missing the
    // walk counts as 0.
    _figures.walkSeconds = _playingAt >= 0.0 && _finishAt >= _playingAt ? _finishAt - _playingAt : 0.0;
    if (player) {
        _figures.punches = player->GetStats().punches - _punchesBefore;
        _figures.bumps = player->GetStats().bumps - _bumpsBefore;
    }
    _figures.multiplier = level->multiply;
    _figures.coins = level->score;
    // When no frame caught the score before the bonus, it is worked back: 324 coins at a
    // multiplier of 6 were 54 taken.
    _figures.coinsTaken = _takenBeforeBonus >= 0 ? _takenBeforeBonus
                                                 : (level->multiply > 0 ? level->score / level->multiply : level->score);
    // Set before the write, so a failed write is reported once and not tried again on the next
    // frame.
    _written = true;
    std::string error;
    if (!Platform::Files::ReplaceAtomically(_file, _figures.ToJson(), &error)) {
        std::fprintf(stderr, "punchrun: --level-figures %s: %s\n", _file.c_str(), error.c_str());
        return false;
    }
    return true;
}

}  // namespace Punchrun
