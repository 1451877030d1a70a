#include <cstdlib>

#include "platform/app/ProcessEnd.h"

namespace Platform {

// The page stays open after the game: everything is torn down as usual.
bool ProcessEnd::SkipsTeardown() { return false; }

void ProcessEnd::Now(int code) { std::exit(code); }

}  // namespace Platform
