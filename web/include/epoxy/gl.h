#pragma once
// The browser build's stand-in for libepoxy: WebGL2 is OpenGL ES 3.0 with its entry points
// linked in directly, so there is nothing to load and the version is known.
#include <GLES3/gl3.h>
#include <stdbool.h>

static inline int epoxy_gl_version(void) { return 30; }
static inline bool epoxy_is_desktop_gl(void) { return false; }
