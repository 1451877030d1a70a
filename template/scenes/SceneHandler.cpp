#include "template/scenes/SceneHandler.h"

// The level-loaded event is defined inline in the header, so the template's core subscribes to it
// without linking the scene loaders. The load operations of the facade belong in this file.
