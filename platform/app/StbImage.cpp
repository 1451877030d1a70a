// The engine's one copy of stb_image's PNG reader: the window's icon is read with it, and tests
// that look at pictures link it from here.
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#include <stb_image.h>
