#pragma once
// A panel over the whole game that lists problems in the content, one per line, for as long as
// they last: the live reload shows the errors of a broken edit in it while the old scene keeps
// running, and hides it once the files are fixed. It is an ordinary screen canvas (drawn above
// every other one) kept across scene loads, so it shows in screenshots like the rest of the UI.
#include <string>
#include <vector>

namespace Platform {

class World;

class ErrorOverlay {
public:
    static constexpr const char* ObjectName = "ContentErrorOverlay";

    // Shows `title` and the lines (made the first time, kept up to date after).
    static void Show(World& world, const std::string& title, const std::vector<std::string>& lines);
    static void Hide(World& world);
    // Whether it is up, and what it says (tools and tests).
    static bool Shown(const World& world);
    static std::string Says(const World& world);
};

}  // namespace Platform
