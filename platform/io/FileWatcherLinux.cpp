// The file watcher on Linux: one inotify instance, one watch per folder under the root.
#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <map>
#include <set>

#include "platform/io/FileWatcher.h"

namespace Platform {
namespace {

constexpr uint32_t WatchedEvents =
    IN_CLOSE_WRITE | IN_MOVED_TO | IN_MOVED_FROM | IN_CREATE | IN_DELETE | IN_DELETE_SELF;

// Keeps a map from each watch descriptor to its folder, because an inotify event carries only the
// descriptor and a bare name. The object owns the descriptor and closes it on destruction, which
// ends the watches too.
class InotifyWatcher final : public FileWatcher {
public:
    InotifyWatcher(int fd, std::filesystem::path root) : _fd(fd), _root(std::move(root)) {}
    ~InotifyWatcher() override { close(_fd); }

    // Watches `relative` (under the root) and every folder below it.
    bool Add(const std::string& relative, std::string& error) {
        const std::filesystem::path dir = relative.empty() ? _root : _root / relative;
        const int wd = inotify_add_watch(_fd, dir.c_str(), WatchedEvents);
        if (wd < 0) {
            error = dir.string() + ": cannot watch: " + std::strerror(errno);
            return false;
        }
        // Adding a folder that is already watched returns the same descriptor, so this replaces
        // the stored path and makes no second entry.
        _dirs[wd] = relative;
        std::error_code ec;
        // A folder that cannot be opened for listing gives an empty loop here, not an exception,
        // and stays watched itself.
        for (const auto& entry : std::filesystem::directory_iterator(dir, ec))
            if (entry.is_directory(ec) &&
                !Add((relative.empty() ? "" : relative + "/") + entry.path().filename().string(), error))
                return false;
        return true;
    }

    std::vector<std::string> Changes() override {
        std::set<std::string> changed;
        // Events are read in place through a cast pointer, so the buffer needs the alignment of
        // inotify_event.
        alignas(inotify_event) char buffer[16384];
        for (;;) {
            const ssize_t n = read(_fd, buffer, sizeof buffer);
            if (n <= 0) break;  // EAGAIN: nothing more for now
            for (ssize_t at = 0; at < n;) {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
                // Events vary in size: a fixed header plus len bytes of padded name. The offset
                // moves on before the checks below, so that a continue cannot loop on the same
                // event.
                at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
                auto dir = _dirs.find(event->wd);
                // Events without a name concern the watched folder itself, such as its own
                // deletion, and name no file to report.
                if (dir == _dirs.end() || event->len == 0) continue;
                const std::string path = (dir->second.empty() ? "" : dir->second + "/") + event->name;
                if ((event->mask & IN_ISDIR) && (event->mask & (IN_CREATE | IN_MOVED_TO))) {
                    std::string ignored;
                    Add(path, ignored);  // a folder made while running is watched too
                    continue;
                }
                if (!(event->mask & IN_ISDIR)) changed.insert(path);
            }
        }
        // The set has already merged repeats: a file created and then written gives two events but
        // one path, in sorted order.
        return {changed.begin(), changed.end()};
    }

private:
    int _fd;
    std::filesystem::path _root;
    std::map<int, std::string> _dirs;  // watch → folder relative to the root
};

}  // namespace

std::unique_ptr<FileWatcher> FileWatcher::Open(const std::string& root, std::string& error) {
    const int fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (fd < 0) {
        error = std::string("cannot start watching files: ") + std::strerror(errno);
        return nullptr;
    }
    auto watcher = std::make_unique<InotifyWatcher>(fd, root);
    // Returning here destroys the watcher, which closes the descriptor.
    if (!watcher->Add("", error)) return nullptr;
    return watcher;
}

}  // namespace Platform
