#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "platform/core/Host.h"

namespace Platform {

// The browser's file system has no no-replace rename, but nothing else runs beside the main
// thread here, so a look before the rename cannot be overtaken.
int Host::RenameNoReplace(const char* from, const char* to) {
    struct stat target {};
    if (::stat(to, &target) == 0) return EEXIST;
    return std::rename(from, to) == 0 ? 0 : errno;
}

void Host::PinLoadedLibraries(const char* const*, size_t) {}

// This libc++ has no float to_chars: the fewest significant digits that read back exactly.
char* Host::ShortestFloat(char* first, char* last, float value) {
    const auto size = static_cast<size_t>(last - first);
    int written = 0;
    for (int digits = 1; digits <= 9; ++digits) {
        written = std::snprintf(first, size, "%.*g", digits, static_cast<double>(value));
        if (std::strtof(first, nullptr) == value) break;
    }
    return first + (written > 0 ? written : 0);
}

}  // namespace Platform
