#pragma once
// The per-user directory where the game keeps its save file and stores (Player.json, prefs.db).
#include <string>

namespace Platform {

class DataDirectory {
public:
    // Uses `path` from now on (the app's --data-dir, tests). Trailing separators are dropped;
    // the directory is created when missing. Closes the Prefs store when the directory changes,
    // so its next use opens prefs.db in the new directory.
    static void Set(std::string path);
    // The directory, without a trailing separator. Until Set, SDL's per-user pref path for
    // ("punchrun", "punchrun"), created if missing; when SDL cannot give one, "punchrun-data" in
    // the working directory, with an error line.
    static std::string Get();
    // Back to the default (tests).
    static void Reset();
};

}  // namespace Platform
