/*
 * Linux versions of the host calls; pinning walks the loaded libraries and reopens those whose
 * file name matches, so that later unloading no longer unmaps them.
 */
#include <dlfcn.h>
#include <fcntl.h>
#include <link.h>
#include <stdio.h>

#include <cerrno>
#include <charconv>
#include <cstring>

#include "platform/core/Host.h"

namespace Platform {

int Host::RenameNoReplace(const char* from, const char* to) {
    return ::renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE) == 0 ? 0 : errno;
}

namespace {

struct PinRequest {
    const char* const* names;
    size_t count;
};

int PinIfNamed(dl_phdr_info* info, size_t, void* data) {
    const auto& request = *static_cast<const PinRequest*>(data);
    const char* name = info->dlpi_name;
    // The main program is listed with an empty name and is passed over; returning 0 keeps the walk
    // going.
    if (!name || !name[0]) return 0;
    const char* file = std::strrchr(name, '/');
    file = file ? file + 1 : name;
    for (size_t i = 0; i < request.count; ++i)
        if (std::strstr(file, request.names[i])) {
            // RTLD_NOLOAD finds only what is already loaded, and RTLD_NODELETE keeps it mapped
            // even after later dlclose calls.
            dlopen(name, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
            break;
        }
    return 0;
}

}  // namespace

void Host::PinLoadedLibraries(const char* const* names, size_t count) {
    PinRequest request{names, count};
    dl_iterate_phdr(PinIfNamed, &request);
}

char* Host::ShortestFloat(char* first, char* last, float value) {
    return std::to_chars(first, last, value).ptr;
}

}  // namespace Platform
