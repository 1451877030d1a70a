#pragma once
// Where saved files live for good. The desktop's file system keeps what the atomic replace and
// SQLite wrote as soon as they return. The browser keeps the data directory in memory and copies
// it to IndexedDB (Emscripten's IDBFS), one transaction per copy, so the stored copy is always a
// whole snapshot taken between two frames: an interrupted save leaves the old file or the new
// one there, never a broken one (PersistentStorageDesktop.cpp / PersistentStorageWeb.cpp).
namespace Platform::PersistentStorage {

// A save, a store commit or a set-aside file changed the data directory.
void Changed();
// Starts a copy if anything changed since the last one: the browser's main loop calls it after
// every frame and when the page is hidden; a copy already under way is followed by another.
void Flush();

}  // namespace Platform::PersistentStorage
