#pragma once
// What this binary was built from: the project's version and the git revision
// (`git describe --always --dirty` at build time, "unknown" outside a git checkout).
#include <string>

namespace Platform {

class BuildInfo {
public:
    static const char* Version();   // "1.3.0"
    static const char* Revision();  // "2702302", "v1.3.0-4-g2702302-dirty" or "unknown"
    // "<program> <version> (revision <revision>)", as --version prints it.
    static std::string VersionLine(const std::string& program);
};

}  // namespace Platform
