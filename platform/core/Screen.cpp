#include "platform/core/Screen.h"

#include <atomic>

namespace Platform {
namespace {
std::atomic<int> g_width{540};
std::atomic<int> g_height{960};
}  // namespace

int Screen::Width() { return g_width.load(); }
int Screen::Height() { return g_height.load(); }
void Screen::SetSize(int width, int height) {
    g_width.store(width > 0 ? width : 1);
    g_height.store(height > 0 ? height : 1);
}

}  // namespace Platform
