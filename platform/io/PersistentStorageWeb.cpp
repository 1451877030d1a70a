#include <emscripten.h>

#include "platform/io/PersistentStorage.h"

namespace Platform {
namespace {
bool changed = false;
}  // namespace

void PersistentStorage::Changed() { changed = true; }

// The page (web/shell.js) mounts the data directory and owns the copy: Module.punchrunStorage
// runs one FS.syncfs at a time and runs another after it when more changed meanwhile.
void PersistentStorage::Flush() {
    if (!changed) return;
    changed = false;
    EM_ASM({
        if (Module.punchrunStorage) Module.punchrunStorage.save();
    });
}

}  // namespace Platform
