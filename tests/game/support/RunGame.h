#pragma once
// Runs a program (the game binary by default) as a shell command and collects what it prints.
#include <sys/wait.h>

#include <cstdio>
#include <string>

namespace GameTests {

struct GameRun {
    bool exited = false;  // ended by exit(), not by a signal
    int code = -1;
    std::string out;  // stdout and stderr together
};

// `prefix` goes before the program (a `cd DIR && `, or VAR=value assignments).
inline GameRun RunGame(const std::string& args, const std::string& prefix = "",
                       const std::string& program = PUNCHRUN_BINARY) {
    const std::string cmd = prefix + "'" + program + "' " + args + " 2>&1";
    GameRun r;
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return r;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) r.out.append(buf, n);
    const int status = pclose(p);
    r.exited = WIFEXITED(status);
    r.code = r.exited ? WEXITSTATUS(status) : -1;
    return r;
}

}  // namespace GameTests
