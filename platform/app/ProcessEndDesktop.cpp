#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>

#include "platform/app/ProcessEnd.h"

namespace Platform {

namespace {
// Set by the build for sanitizer builds (CMakeLists.txt of platform/); the one place it is read.
#ifdef PUNCHRUN_FULL_TEARDOWN
constexpr bool kSkipsTeardown = false;
#else
constexpr bool kSkipsTeardown = true;
#endif
}  // namespace

bool ProcessEnd::SkipsTeardown() {
    // The tests run both ends in every build.
    if (const char* end = std::getenv("PUNCHRUN_EXIT")) {
        if (std::strcmp(end, "quick") == 0) return true;
        if (std::strcmp(end, "full") == 0) return false;
    }
    return kSkipsTeardown;
}

void ProcessEnd::Now(int code) {
    // Whatever the run printed (the built-in player's lines, a tool's output) is still in the
    // buffers when stdout is a pipe or a file.
    std::cout.flush();
    std::cerr.flush();
    std::fflush(nullptr);
    _exit(code);
}

}  // namespace Platform
