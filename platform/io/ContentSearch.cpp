/*
 * Builds an ordered list of possible content folders from the binary's directory and picks the
 * first that holds the marker file. An override directory bypasses the list altogether. Find
 * records the places it considers, so its error can name them.
 */
#include "platform/io/ContentSearch.h"

#include <SDL.h>

#include <filesystem>

#include "platform/io/Files.h"

namespace Platform {
namespace {

// The build list marks a content folder: a "content" folder without it is someone else's.
constexpr const char* kMarker = "scenes.json";

// Works on the text alone, without touching the disk: "/opt/bin/../content/" becomes
// "/opt/content". Equal places thus compare equal in Candidates, and the size test keeps "/"
// itself.
std::string Normal(const std::filesystem::path& p) {
    std::string s = p.lexically_normal().string();
    while (s.size() > 1 && s.back() == '/') s.pop_back();
    return s;
}

}  // namespace

std::vector<std::string> ContentSearch::Candidates(const std::string& executableDir) {
    const std::filesystem::path dir = executableDir.empty() ? "." : executableDir;
    std::vector<std::string> out{Normal(dir / ".." / "share" / "punchrun" / "content"),
                                 Normal(dir / "content")};
    std::filesystem::path up = dir;
    // Near the filesystem root several levels collapse into one: from "/a" all three give
    // "/content", which is added once.
    for (int level = 1; level <= 3; ++level) {
        up /= "..";
        std::string candidate = Normal(up / "content");
        bool seen = false;
        for (const auto& c : out) seen = seen || c == candidate;
        if (!seen) out.push_back(candidate);
    }
    return out;
}

std::string ContentSearch::ExecutableDirectory() {
    // SDL hands over ownership of this buffer, so it is copied and then released with SDL_free.
    char* base = SDL_GetBasePath();
    if (!base) return ".";
    std::string dir = base;
    SDL_free(base);
    while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
    return dir;
}

ContentSearch::Result ContentSearch::Find(const std::string& overrideDir, const std::string& executableDir) {
    Result r;
    // An explicit folder is final: if it is missing the search fails instead of trying the
    // candidates, and the marker is not required of it.
    if (!overrideDir.empty()) {
        r.searched.push_back(overrideDir);
        if (Files::DirectoryExists(overrideDir))
            r.root = Normal(overrideDir);
        else
            r.error = "--content-dir " + overrideDir + ": no such directory";
        return r;
    }
    r.searched = Candidates(executableDir);
    for (const auto& candidate : r.searched)
        if (Files::Exists(Files::Join(candidate, kMarker))) {
            r.root = candidate;
            return r;
        }
    r.error = "no content folder (one with scenes.json) in any of: ";
    for (size_t i = 0; i < r.searched.size(); ++i) r.error += (i ? ", " : "") + r.searched[i];
    r.error += "; give its place with --content-dir DIR";
    return r;
}

}  // namespace Platform
