// The file watcher where the host cannot watch files (the browser build): it says so.
#include "platform/io/FileWatcher.h"

namespace Platform {

std::unique_ptr<FileWatcher> FileWatcher::Open(const std::string& root, std::string& error) {
    error = root + ": watching files for changes is not available on this host";
    return nullptr;
}

}  // namespace Platform
