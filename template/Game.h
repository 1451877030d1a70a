#pragma once
// The template's static facade: owns the level event source, the level record and the saved
// player data for the whole run.
//
// The in-memory Player is the truth during the run; every change is written out at once by
// rewriting the whole of "Player.json" in the data directory. Nothing is written at start-up.
#include <memory>
#include <optional>
#include <string>

#include "platform/core/Event.h"
#include "template/GameResult.h"
#include "template/LevelData.h"
#include "template/Player.h"

namespace Tarnwell::Template {

class Game {
public:
    Game() = delete;

    // Raised after ResetData replaced the saved data.
    static Platform::Event<void()>& DataReset();
    // The saved player data in memory. Only valid after Init (throws std::logic_error before).
    static Template::Player& Player();
    static Template::LevelData& LevelData();

    // The start-up operation that runs before any scene and before every other registration:
    // reads the save file (or builds a new Player without writing it) and applies its settings.
    static void Init();

    // The player tapped to start the level.
    static void Start();
    static void UpdateProgress(int32_t progress);
    // Ends the level; its listeners run while the saved level still names the level that ended.
    // Only then does a win advance the saved level and save.
    static void End(GameResult gameResult, std::optional<float> score = std::nullopt);

    static void SaveData();
    // From now on, for the rest of the run, saves change only the data in memory and the file
    // stays as it was (a development run that jumps straight to a level). Call after Init.
    static void KeepProgressInMemory();
    // A new Player, saved, then DataReset. The level record and frame rate are left alone.
    static void ResetData();

    // Drops the whole static state (source, record, player, path) so the next use builds it again
    // for the current data directory. Tests only.
    static void ResetForTests();

private:
    struct State;
    static std::unique_ptr<State>& StatePointer();
    static State& GetState();
    static Template::Player LoadData(const std::string& path);
    static void ApplySettings(const Settings& settings);
};

}  // namespace Tarnwell::Template
