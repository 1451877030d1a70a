#pragma once
// The per-user directory where the game keeps its save file and stores (Player.json, prefs.db).
#include <functional>
#include <string>
#include <string_view>

namespace Platform {

class DataDirectory {
public:
    // Uses `path` from now on (the app's --data-dir, tests). Trailing separators are dropped;
    // the directory is created when missing. Closes the Prefs store when the directory changes,
    // so its next use opens prefs.db in the new directory.
    static void Set(std::string path);
    // The directory, without a trailing separator. Until Set, the platform's per-user data
    // directory for "punchrun" ($XDG_DATA_HOME/punchrun, else ~/.local/share/punchrun), created if
    // missing, with an old save moved in from the folder earlier versions used (see MoveOldSave);
    // when the system gives no such directory, "punchrun-data" in the working directory, with an
    // error line.
    static std::string Get();
    // Back to the default (tests).
    static void Reset();

    // Earlier versions kept the save one folder deeper, in "<data directory>/punchrun".
    static std::string OldPlaceIn(const std::string& directory);

    enum class MoveResult { NothingToMove, Moved, Failed };
    // Moves every entry of `from` into `to` (created when missing), each with a rename that never
    // overwrites, then removes the empty `from`; one info line names both places. An entry that
    // `to` already has stays where it is (with a warning): `to`'s own is never replaced. When a
    // rename fails, the entries already moved are put back, `from` is left as it was and one error
    // line says why: the caller should go on using `from`. A move cut short by a crash goes on at
    // the next start, as every entry moves whole or not at all.
    static MoveResult MoveOldSave(const std::string& from, const std::string& to);

    // Test seam for MoveOldSave: called with each entry's name before its rename; a nonzero errno
    // value makes that rename fail as if the system had returned it. nullptr removes it.
    using MoveFault = std::function<int(std::string_view entry)>;
    static void SetMoveFaultForTests(MoveFault fault);
};

}  // namespace Platform
