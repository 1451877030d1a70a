/*
 * Reads, writes, replaces and moves whole files through POSIX calls, turning each errno into a
 * sentence for the caller. Replacement goes through a temporary file beside the target and a fixed
 * order of write, flush, close, rename and directory flush. Moving aside refuses to overwrite, and
 * the stamped form builds on it by trying one name after another. The test hooks are the shared
 * state, kept under one mutex and copied out before they are called.
 */
#include "platform/io/Files.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <mutex>

#include "platform/core/Host.h"
#include "platform/io/PersistentStorage.h"

namespace Platform {
namespace {

// Guards both hooks below, which a test may set while other threads read or replace files.
std::mutex g_faultMutex;
Files::ReplaceFault g_fault;
Files::ReadFault g_readFault;

// The errno a test hook injects for this step, or 0.
int InjectedFault(std::string_view step) {
    // The hook is copied under the lock and called outside it, so a hook that is slow or sets
    // another hook cannot block or deadlock on this mutex.
    Files::ReplaceFault fault;
    {
        std::lock_guard lock(g_faultMutex);
        fault = g_fault;
    }
    return fault ? fault(step) : 0;
}

void SetError(std::string* error, std::string text) {
    if (error) *error = std::move(text);
}

std::string Reason(int err) {
    return std::strerror(err);
}

// Built by appending: GCC 12 warns falsely (-Wrestrict) about "x" + std::string(...) + "y".
std::string Wrapped(std::string_view before, std::string_view middle, std::string_view after) {
    std::string out;
    out.reserve(before.size() + middle.size() + after.size());
    out.append(before).append(middle).append(after);
    return out;
}

std::string Quote(std::string_view path) {
    return Wrapped("'", path, "'");
}

int CloseRetrying(int fd) {
    // close() must not be retried on EINTR on Linux: the descriptor is gone either way.
    return ::close(fd) == 0 ? 0 : errno;
}

// Writes all of `text`, retrying short writes and interruptions. Returns 0 or an errno.
int WriteAll(int fd, std::string_view text) {
    const char* p = text.data();
    size_t left = text.size();
    while (left > 0) {
        ssize_t n = ::write(fd, p, left);
        if (n < 0) {
            // Interrupted before anything was written, so p and left still hold and the same call
            // is made again.
            if (errno == EINTR) continue;
            return errno;
        }
        p += n;
        left -= static_cast<size_t>(n);
    }
    return 0;
}

int SyncRetrying(int fd) {
    while (::fsync(fd) != 0) {
        if (errno != EINTR) return errno;
    }
    return 0;
}

// A path without a slash is already a file name; one that ends in a slash gives an empty name.
std::string FileNameOf(std::string_view path) {
    size_t slash = path.find_last_of('/');
    return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

// Temporary files are named ".<name>.tmp-<pid>-<n>" so that leftovers of a dead process can be
// recognised and removed later.
std::string TempPrefix(std::string_view path) {
    return Wrapped(".", FileNameOf(path), ".tmp-");
}

// Works on names such as ".Player.json.tmp-4121-0": the text after the prefix is "4121-0", and the
// part before its dash is the process that made it. The file is removed only if that process no
// longer exists. Problems are passed over silently, since this cleanup must not stop the replace
// that follows.
void RemoveStaleTemps(const std::string& directory, const std::string& prefix) {
    DIR* dir = ::opendir(directory.empty() ? "." : directory.c_str());
    if (!dir) return;
    while (dirent* entry = ::readdir(dir)) {
        std::string_view name = entry->d_name;
        if (name.substr(0, prefix.size()) != prefix) continue;
        std::string_view rest = name.substr(prefix.size());
        size_t dash = rest.find('-');
        if (dash == std::string_view::npos) continue;
        long pid = std::strtol(std::string(rest.substr(0, dash)).c_str(), nullptr, 10);
        // Text that is no number parses as 0 and is skipped, which also keeps kill() below from
        // being given 0 or a negative value, which address process groups. Files of this process
        // are kept because another thread may be writing one now.
        if (pid <= 0 || pid == ::getpid()) continue;
        // Signal 0 sends nothing and only tests for the process. Just ESRCH proves that it is
        // gone; EPERM, for one, means that it exists under another user.
        if (::kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH) continue;  // still alive
        ::unlink(Files::Join(directory, name).c_str());
    }
    ::closedir(dir);
}

}  // namespace

bool Files::Exists(std::string_view path) {
    struct stat st {};
    return ::stat(std::string(path).c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool Files::DirectoryExists(std::string_view path) {
    struct stat st {};
    return ::stat(std::string(path).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool Files::ReadText(std::string_view path, std::string& out, std::string* error) {
    // The limit is the largest size a string can have, so in practice the file is read whole.
    return ReadText(path, out, error, std::string().max_size());
}

bool Files::ReadText(std::string_view path, std::string& out, std::string* error, size_t maxBytes) {
    const std::string p(path);
    Files::ReadFault fault;
    {
        std::lock_guard lock(g_faultMutex);
        fault = g_readFault;
    }
    if (int injected = fault ? fault(p) : 0) {
        SetError(error, "cannot open " + Quote(p) + " for reading: " + Reason(injected));
        return false;
    }
    int fd = ::open(p.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        SetError(error, "cannot open " + Quote(p) + " for reading: " + Reason(errno));
        return false;
    }
    std::string text;
    struct stat st {};
    if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
        ::close(fd);
        SetError(error, "cannot read " + Quote(p) + ": it is a directory");
        return false;
    }
    // Refuses a long file before reading any of it. Devices and pipes usually report size 0 and
    // pass, so the loop below counts the bytes as well.
    if (st.st_size > 0 && static_cast<uint64_t>(st.st_size) > maxBytes) {
        ::close(fd);
        SetError(error, "cannot read " + Quote(p) + ": longer than " + std::to_string(maxBytes) + " bytes");
        return false;
    }
    // Only a hint that saves reallocations; the loop reads to the end of the file whatever size
    // was reported.
    if (st.st_size > 0) text.reserve(static_cast<size_t>(st.st_size));
    char buffer[16384];
    for (;;) {
        ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR) continue;
            int err = errno;
            ::close(fd);
            SetError(error, "cannot read " + Quote(p) + ": " + Reason(err));
            return false;
        }
        if (n == 0) break;
        // Compared as a remainder so that the sum cannot overflow. With maxBytes 100 and 90 bytes
        // held, a read of 20 exceeds the 10 left and is refused. The subtraction cannot wrap,
        // because text never grows past maxBytes.
        if (static_cast<size_t>(n) > maxBytes - text.size()) {
            ::close(fd);
            SetError(error, "cannot read " + Quote(p) + ": longer than " + std::to_string(maxBytes) + " bytes");
            return false;
        }
        text.append(buffer, static_cast<size_t>(n));
    }
    ::close(fd);
    // The caller's string is touched only here, after the last read has succeeded.
    out = std::move(text);
    return true;
}

bool Files::WriteText(std::string_view path, std::string_view text, std::string* error) {
    const std::string p(path);
    int fd = ::open(p.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        SetError(error, "cannot open " + Quote(p) + " for writing: " + Reason(errno));
        return false;
    }
    int err = WriteAll(fd, text);
    int closeErr = CloseRetrying(fd);
    // Some file systems report a failed write only at close, so that result counts too, but an
    // earlier write error is kept as the first cause.
    if (err == 0) err = closeErr;
    if (err != 0) {
        SetError(error, "cannot write " + Quote(p) + ": " + Reason(err));
        return false;
    }
    return true;
}

std::string Files::Join(std::string_view a, std::string_view b) {
    if (a.empty()) return std::string(b);
    if (b.empty()) return std::string(a);
    if (b.front() == '/') return std::string(b);
    // Trailing slashes are cut down before one is added, so "a//" and "b" give "a/b". A lone "/"
    // is left as it is and gets no second slash, giving "/b".
    std::string out(a);
    while (out.size() > 1 && out.back() == '/') out.pop_back();
    if (out.back() != '/') out += '/';
    out.append(b);
    return out;
}

std::string Files::DirectoryOf(std::string_view path) {
    size_t slash = path.find_last_of('/');
    if (slash == std::string_view::npos) return {};
    if (slash == 0) return "/";
    // Repeated separators go with the file name: "a//b" is first cut to "a/" and then to "a".
    std::string_view dir = path.substr(0, slash);
    while (dir.size() > 1 && dir.back() == '/') dir.remove_suffix(1);
    return std::string(dir);
}

bool Files::CreateDirectories(std::string_view path, std::string* error) {
    std::error_code ec;
    std::filesystem::create_directories(std::filesystem::path(path), ec);
    // The outcome is judged by what is on disk, not by ec, so a directory that already existed or
    // was made by another process meanwhile counts as success. When a file stands at that path, ec
    // may be empty, hence the fallback text.
    if (DirectoryExists(path)) return true;
    SetError(error,
             "cannot create directory " + Quote(path) + ": " + (ec ? ec.message() : "not a directory"));
    return false;
}

bool Files::Remove(std::string_view path, std::string* error) {
    // A missing file already meets the goal, so ENOENT is success.
    if (::unlink(std::string(path).c_str()) == 0 || errno == ENOENT) return true;
    SetError(error, "cannot remove " + Quote(path) + ": " + Reason(errno));
    return false;
}

bool Files::ReplaceAtomically(std::string_view path, std::string_view text, std::string* error) {
    // Shared by all calls in the process, so two threads replacing the same file get different
    // temporary names.
    static std::atomic<unsigned> counter{0};
    const std::string target(path);
    const std::string directory = DirectoryOf(target);
    // An empty directory part means the current directory, which needs a real name to be opened
    // and checked.
    const std::string dirForOpen = directory.empty() ? "." : directory;
    const std::string prefix = TempPrefix(target);
    // The temporary file sits in the target's own directory because rename() cannot cross file
    // systems. Process 4121 replacing "save/Player.json" for the first time writes
    // "save/.Player.json.tmp-4121-0".
    const std::string temp =
        Join(directory, prefix + std::to_string(::getpid()) + "-" + std::to_string(counter++));
    const std::string what = "cannot replace " + Quote(target) + ": ";

    if (!DirectoryExists(dirForOpen)) {
        SetError(error, what + "the directory " + Quote(dirForOpen) + " does not exist");
        return false;
    }
    RemoveStaleTemps(directory, prefix);

    int fd = -1;
    // Shared exit for the steps up to the rename. It captures fd by reference, so it closes
    // whatever is open at the time of the call, then removes the temporary file. Callers pass err
    // by value, so the cleanup cannot change the reported reason.
    auto fail = [&](std::string_view step, const std::string& where, int err) {
        if (fd >= 0) ::close(fd);
        ::unlink(temp.c_str());
        SetError(error, what + std::string(step) + " " + Quote(where) + " failed: " + Reason(err));
        return false;
    };

    if (int err = InjectedFault("create")) return fail("creating the temporary file", temp, err);
    // O_EXCL makes the call fail if the name exists, so a file or link already there is never
    // written through.
    fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) {
        // Nothing was created, so nothing must be unlinked (the name may be another's).
        int err = errno;
        SetError(error, what + "creating the temporary file " + Quote(temp) + " failed: " + Reason(err));
        return false;
    }
    {
        int err = InjectedFault("write");
        if (err == 0) err = WriteAll(fd, text);
        if (err != 0) return fail("writing the temporary file", temp, err);
    }
    {
        int err = InjectedFault("sync");
        // The data must reach the disk before the rename; otherwise a power loss could leave the
        // new name pointing at an empty or partial file.
        if (err == 0) err = SyncRetrying(fd);
        if (err != 0) return fail("flushing the temporary file", temp, err);
    }
    {
        int err = InjectedFault("close");
        // The descriptor is closed even when the hook asks for a failure, so that a test leaks
        // nothing.
        int closeErr = CloseRetrying(fd);
        // Cleared before fail can run: the number may already belong to a file opened by another
        // thread, and closing it twice would close that one.
        fd = -1;
        if (err == 0) err = closeErr;
        if (err != 0) return fail("closing the temporary file", temp, err);
    }
    {
        int err = InjectedFault("rename");
        // rename() swaps the name in one step, so a reader opening the target sees the whole old
        // file or the whole new one.
        if (err == 0 && ::rename(temp.c_str(), target.c_str()) != 0) err = errno;
        if (err != 0) return fail("renaming the temporary file over", target, err);
    }
    // The new content is in place; flushing the directory makes the rename itself durable.
    // A failure here is reported, but the file already holds the new text.
    int err = InjectedFault("sync-directory");
    if (err == 0) {
        int dfd = ::open(dirForOpen.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (dfd < 0) {
            err = errno;
        } else {
            err = SyncRetrying(dfd);
            ::close(dfd);
        }
    }
    if (err != 0) {
        SetError(error, what + "flushing the directory " + Quote(dirForOpen) + " failed: " + Reason(err));
        return false;
    }
    PersistentStorage::Changed();
    return true;
}

bool Files::MoveAside(std::string_view path, std::string_view newPath, std::string* error) {
    const std::string from(path), to(newPath);
    const std::string what = "cannot move " + Quote(from) + " aside to " + Quote(to) + ": ";
    // Gives 0 or an errno value. The kernel checks and renames in one step, which an Exists test
    // before a plain rename could not do.
    int err = Host::RenameNoReplace(from.c_str(), to.c_str());
    if (err == 0) {
        PersistentStorage::Changed();
        return true;
    }
    if (err == EINVAL || err == ENOSYS) {
        // The file system has no no-replace rename: a hard link fails on an existing target too.
        if (::link(from.c_str(), to.c_str()) == 0) {
            ::unlink(from.c_str());
            PersistentStorage::Changed();
            return true;
        }
        err = errno;
    }
    // EEXIST can come from either route, and both get the same wording.
    SetError(error, what + (err == EEXIST ? std::string("the target already exists") : Reason(err)));
    return false;
}

// Tries the plain stamped name first and then numbered ones. Two moves of the same file with the
// same tag within one second give "<base>" and "<base>-1".
std::string Files::MoveAsideStamped(std::string_view path, std::string_view tag, std::string* error) {
    std::time_t now = std::time(nullptr);
    std::tm tm{};
    // UTC through the reentrant call, so stamps do not depend on the local time zone and threads
    // share no buffer.
    gmtime_r(&now, &tm);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%dT%H%M%SZ", &tm);
    std::string base(path);
    base.append(".").append(tag).append("-").append(stamp);
    for (int n = 0;; ++n) {
        std::string target = n == 0 ? base : base + "-" + std::to_string(n);
        // Skips names known to be taken; MoveAside still makes the binding check, since the name
        // may be taken between the two.
        if (Exists(target) || DirectoryExists(target)) continue;
        std::string moveError;
        // The error goes to a local string first, because a lost race is followed by another try
        // and must not reach the caller.
        if (MoveAside(path, target, &moveError)) return target;
        // Lost a race for that name: try the next one. Anything else is a real failure.
        if (!(Exists(target) || DirectoryExists(target)) || n > 1000) {
            SetError(error, moveError);
            return {};
        }
    }
}

void Files::SetReadFaultForTests(ReadFault fault) {
    // A call that has already copied the old hook finishes with it; the new one applies from the
    // next copy.
    std::lock_guard lock(g_faultMutex);
    g_readFault = std::move(fault);
}

void Files::SetReplaceFaultForTests(ReplaceFault fault) {
    std::lock_guard lock(g_faultMutex);
    g_fault = std::move(fault);
}

}  // namespace Platform
