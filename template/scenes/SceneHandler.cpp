#include "template/scenes/SceneHandler.h"

// SceneHandler's state is header-inline for now (its level-loaded event); the load operations
// that raise it are defined here.
