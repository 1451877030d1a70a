/*
 * Takes a non-blocking flock on the directory's .lock file and ties it to the open descriptor in
 * _fd, which is negative while nothing is held.
 */
#include "platform/io/DataDirectoryLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/io/Files.h"

namespace Platform {

DataDirectoryLock::~DataDirectoryLock() {
    Release();
}

bool DataDirectoryLock::Acquire(const std::string& directory, std::string& error) {
    // A lock held from an earlier call is dropped first, so a failed Acquire leaves the object
    // holding nothing.
    Release();
    const std::string path = Files::Join(directory, ".lock");
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) {
        error = "cannot make the lock file \"" + path + "\": " + std::strerror(errno);
        return false;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        // close() may overwrite errno, so the reason is saved before the descriptor goes.
        const int why = errno;
        ::close(fd);
        error = why == EWOULDBLOCK ? "the data directory \"" + directory + "\" is in use by another copy of the game"
                                   : "cannot lock \"" + path + "\": " + std::strerror(why);
        return false;
    }
    _fd = fd;
    return true;
}

void DataDirectoryLock::Release() {
    if (_fd < 0) return;
    ::flock(_fd, LOCK_UN);
    ::close(_fd);
    _fd = -1;
}

}  // namespace Platform
