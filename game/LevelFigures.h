#pragma once
// --level-figures FILE: what the first level of the run came to, written as one JSON object once
// its coins have been counted on the win screen. The level report starts the game once per way
// of playing a level and reads these back.
//
//     {"scene": "Level01", "won": true, "walkSeconds": 21.4, "punches": 3, "bumps": 0,
//      "coinsAvailable": 60, "coinsTaken": 54, "multiplier": 6, "coins": 324}
#include <optional>
#include <string>

namespace Platform {
class World;
}

namespace Punchrun {

class Autoplayer;

struct LevelRunFigures {
    std::string scene;
    bool won = false;
    double walkSeconds = 0.0;  // from the start tap to the finish line
    int punches = 0, bumps = 0;
    int coinsAvailable = 0, coinsTaken = 0;
    int multiplier = 0, coins = 0;

    std::string ToJson() const;
    // nullopt, with `error` saying why, when the text is not such an object.
    static std::optional<LevelRunFigures> FromJson(const std::string& text, std::string& error);
};

class LevelFigures {
public:
    explicit LevelFigures(std::string file) : _file(std::move(file)) {}
    // Called after every frame; false once writing the file has failed (the run should stop).
    bool AfterFrame(Platform::World& world, const Autoplayer* player);
    bool Written() const { return _written; }

private:
    std::string _file;
    const void* _level = nullptr;
    LevelRunFigures _figures;
    double _playingAt = -1.0, _finishAt = -1.0;
    int _punchesBefore = 0, _bumpsBefore = 0;
    int _takenBeforeBonus = -1;
    bool _written = false;
};

// Coins the open level holds: a coin each, a bag of coins each, and every coin shower's count.
int CoinsAvailable(const Platform::World& world);

}  // namespace Punchrun
