/*
 * Holds the drawable's size and origin in process-wide atomics, each loaded and stored separately,
 * so a size is not read as one unit.
 */
#include "platform/core/Screen.h"

#include <atomic>

namespace Platform {
namespace {
std::atomic<int> g_width{540};
std::atomic<int> g_height{960};
std::atomic<int> g_originX{0};
std::atomic<int> g_originY{0};
}  // namespace

int Screen::Width() { return g_width.load(); }
int Screen::Height() { return g_height.load(); }
void Screen::SetSize(int width, int height) {
    // Sizes are at least 1, so SetSize(0, -5) stores 1 by 1.
    g_width.store(width > 0 ? width : 1);
    g_height.store(height > 0 ? height : 1);
}

int Screen::OriginX() { return g_originX.load(); }
int Screen::OriginY() { return g_originY.load(); }
void Screen::SetOrigin(int x, int y) {
    g_originX.store(x > 0 ? x : 0);
    g_originY.store(y > 0 ? y : 0);
}

}  // namespace Platform
