#pragma once
// Starting a child program with its output in files, for the developer tools that run the game
// from outside (the benchmark figures, the soak).
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

extern char** environ;

namespace ToolSupport {

// Forks and runs `argv` (argv[0] a path) with stdout into `out` and stderr into `err` (an empty
// name means /dev/null). Returns the child's pid, or -1 when fork fails; a child that cannot run
// the program says so on its stderr, naming `who`, and exits 127.
inline pid_t Spawn(const std::vector<std::string>& argv, const std::string& out, const std::string& err,
                   const char* who) {
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        auto redirect = [](const std::string& path, int fd) {
            const int f = open(path.empty() ? "/dev/null" : path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (f >= 0) dup2(f, fd), close(f);
        };
        redirect(out, STDOUT_FILENO);
        redirect(err, STDERR_FILENO);
        execve(args[0], args.data(), environ);
        std::fprintf(stderr, "%s: cannot run %s: %s\n", who, args[0], std::strerror(errno));
        _exit(127);
    }
    return pid;
}

}  // namespace ToolSupport
