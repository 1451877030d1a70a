/*
 * Hands out references into the record held by Game::Player(), so a change made through Data() or
 * Settings() stays in memory until something saves, while the two setters save at once. The
 * remaining functions serve the TryLoad and TrySave templates: they move a damaged file away, copy
 * a repairable one, check the target directory and log what went wrong.
 */
#include "template/DataHelper.h"

#include <algorithm>
#include <ctime>

#include "template/Game.h"

namespace Tarnwell::Template {

using Platform::Files;
using Platform::Log;

namespace {
// Gives a name suffix such as 20240131T090503Z. It resolves only to the second, so callers must
// still check that the name is free.
std::string UtcStamp() {
    std::time_t now = std::time(nullptr);
    std::tm tm{};
    gmtime_r(&now, &tm);
    char buffer[32];
    std::strftime(buffer, sizeof buffer, "%Y%m%dT%H%M%SZ", &tm);
    return buffer;
}
}  // namespace

GameData& DataHelper::Data() {
    return Game::Player().gameData;
}
Settings& DataHelper::Settings() {
    return Game::Player().settings;
}

int32_t DataHelper::LevelNo() {
    return Data().level;
}

void DataHelper::SetLevelNo(int32_t level) {
    // Levels start at 1: 0 or -3 is stored as 1, while 7 stays 7.
    Data().level = std::max(level, 1);
    Game::SaveData();
}

bool DataHelper::ReviewPromptRequested() {
    return Data().reviewPromptRequested;
}

void DataHelper::SetReviewPromptRequested(bool requested) {
    Data().reviewPromptRequested = requested;
    Game::SaveData();
}

void DataHelper::SetAside(const std::string& path, const std::string& problem) {
    // Never overwrite an earlier broken file: the player's data may still be recoverable by hand.
    const std::string base = path + ".corrupt-" + UtcStamp();
    std::string target = base;
    // Tries the plain stamped name first, then "-1", "-2" and so on; a directory of that name also
    // counts as taken.
    for (int n = 1; Files::Exists(target) || Files::DirectoryExists(target); ++n)
        target = base + "-" + std::to_string(n);
    std::string error;
    if (Files::MoveAside(path, target, &error))
        Log::Error(path + " cannot be read (" + problem + "); moved it aside to " + target +
                   " and started from new data");
    else
        Log::Error(path + " cannot be read (" + problem + ") and could not be moved aside (" + error +
                   "); started from new data");
}

void DataHelper::ReportUnreadable(const std::string& path, const std::string& error) {
    Log::Error(path + " cannot be read (" + error +
               "); the file is left as it is, and progress made in this run is kept in memory only");
}

// Writes the text TryLoad already read instead of moving the file, so the original stays at its
// path. A false result becomes LoadOutcome::Unsafe, which tells the caller not to save over it.
bool DataHelper::KeepOriginal(const std::string& path, const std::string& text) {
    const std::string base = path + ".original-" + UtcStamp();
    std::string target = base;
    for (int n = 1; Files::Exists(target) || Files::DirectoryExists(target); ++n)
        target = base + "-" + std::to_string(n);
    std::string error;
    if (!Files::ReplaceAtomically(target, text, &error)) {
        Log::Error(path + " needs repair, but its original could not be copied aside (" + error +
                   "); it is left as it is, and progress made in this run is kept in memory only");
        return false;
    }
    Log::Info(path + " was repaired on reading; its original is kept as " + target);
    return true;
}

void DataHelper::WarnAboutKeys(const std::string& path, const Platform::Json::ReadReport& report) {
    for (const Platform::Json::ReadIssue& issue : report.errors)
        Log::Warning(path + ": " + issue.Text() + "; using the default for it");
}

bool DataHelper::DirectoryOfExists(const std::string& path) {
    const std::string directory = Files::DirectoryOf(path);
    // A bare file name has no directory part, so the working directory is checked instead.
    return Files::DirectoryExists(directory.empty() ? "." : directory);
}

void DataHelper::ReportWriteFailure(const std::string& error) {
    Log::Error(error);
}

}  // namespace Tarnwell::Template
