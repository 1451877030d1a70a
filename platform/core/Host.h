#pragma once
// The few system calls that only one host has, each with the other host's equivalent
// (HostDesktop.cpp for Linux and glibc, HostWeb.cpp for the browser build's libc).
#include <cstddef>

namespace Platform::Host {

// Renames `from` to `to` unless `to` already exists. Returns 0, or the errno value of the
// failure: EEXIST when the target exists; EINVAL or ENOSYS when the file system cannot rename
// without replacing (the caller may then fall back to a hard link).
int RenameNoReplace(const char* from, const char* to);

// Keeps the loaded shared libraries whose file name contains one of `names` mapped until the
// process ends. Nothing to do where there are no shared libraries.
void PinLoadedLibraries(const char* const* names, size_t count);

// Writes the shortest decimal form of `value` that reads back as the same float (no
// terminator) and returns the end. `last - first` must be at least 32.
char* ShortestFloat(char* first, char* last, float value);

}  // namespace Platform::Host
