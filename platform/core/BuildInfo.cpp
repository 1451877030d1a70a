/*
 * Wraps the version and revision macros in functions, so code that includes BuildInfo.h doesn't
 * depend on the generated values.
 */
#include "platform/core/BuildInfo.h"

#include "platform/core/BuildInfoValues.h"

namespace Platform {

const char* BuildInfo::Version() {
    return PUNCHRUN_VERSION;
}
const char* BuildInfo::Revision() {
    return PUNCHRUN_REVISION;
}

std::string BuildInfo::VersionLine(const std::string& program) {
    // With version 1.3.0 and revision 2702302, "game" gives "game 1.3.0 (revision 2702302)".
    return program + " " + Version() + " (revision " + Revision() + ")";
}

}  // namespace Platform
