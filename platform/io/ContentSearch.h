#pragma once
// Where the program finds its content folder. An installed binary (<prefix>/bin or
// <prefix>/games) has it in <prefix>/share/punchrun/content; a build tree keeps it beside the
// binary or in the source tree a few folders above it. The working directory plays no part: the
// game starts the same from wherever it is launched.
#include <string>
#include <vector>

namespace Platform {

class ContentSearch {
public:
    // The folders looked at, in order, for a binary in `executableDir`:
    //   <dir>/../share/punchrun/content, <dir>/content, then <dir>/../content up to three folders up.
    static std::vector<std::string> Candidates(const std::string& executableDir);
    // The folder of the running binary (SDL's base path), without a trailing separator; "." when
    // the system does not say.
    static std::string ExecutableDirectory();

    struct Result {
        std::string root;                   // the folder chosen; empty when none was found
        std::vector<std::string> searched;  // every place looked at, in order
        std::string error;                  // a sentence naming every place, when none was found
    };
    // `overrideDir` (--content-dir) when given: it must be a directory. Else the first candidate
    // that is a directory holding the build list.
    static Result Find(const std::string& overrideDir, const std::string& executableDir);
};

}  // namespace Platform
