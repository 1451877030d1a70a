#include "platform/io/PersistentStorage.h"

namespace Platform {

// The writers fsync what they write; there is nothing more to keep.
void PersistentStorage::Changed() {}
void PersistentStorage::Flush() {}

}  // namespace Platform
