#include <unistd.h>

#include <cstdio>
#include <iostream>

#include "platform/app/ProcessEnd.h"

namespace Platform {

// Set by the build for sanitizer builds (CMakeLists.txt of platform/); the one place it is read.
#ifdef PUNCHRUN_FULL_TEARDOWN
bool ProcessEnd::SkipsTeardown() { return false; }
#else
bool ProcessEnd::SkipsTeardown() { return true; }
#endif

void ProcessEnd::Now(int code) {
    // Whatever the run printed (the built-in player's lines, a tool's output) is still in the
    // buffers when stdout is a pipe or a file.
    std::cout.flush();
    std::cerr.flush();
    std::fflush(nullptr);
    _exit(code);
}

}  // namespace Platform
