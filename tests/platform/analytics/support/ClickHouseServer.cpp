/*
 * Runs a private ClickHouse server as a child process and talks to it over HTTP on the loopback
 * address. Construction picks the ports and writes the configuration; the first start spawns the
 * program, polls until a trivial query answers or the child exits, then sends the schema file one
 * statement at a time. The process id tells whether there is a child to stop, with -1 for none,
 * and each path that reaps the child resets it. The start path and the queries share one error
 * string, whose text decides whether a failed start is tried again on fresh ports.
 */
#include "ClickHouseServer.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <sstream>
#include <thread>

#include "LocalHttp.h"

namespace AnalyticsTests {
namespace {

std::string ServerProgram() {
    for (const char* p : {"/usr/bin/clickhouse-server", "/usr/sbin/clickhouse-server"})
        if (access(p, X_OK) == 0) return p;
    return "";
}

// Like a plain fork and exec, but the server dies with the test process even when that crashes,
// so no test ever leaves a server behind.
pid_t SpawnServer(const std::string& program, const std::string& config, const std::string& out) {
    const pid_t parent = getpid();
    const pid_t pid = fork();
    if (pid != 0) return pid;
    // The setting survives execl, so it still holds once the server program runs. Linux ties it to
    // the thread that forked, so the thread calling Start() has to outlive the server.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    // If the parent died between fork and prctl, its death is never signalled; a changed parent id
    // reveals that case.
    if (getppid() != parent) _exit(1);
    const int f = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (f >= 0) dup2(f, STDOUT_FILENO), dup2(f, STDERR_FILENO), close(f);
    const std::string flag = "--config-file=" + config;
    execl(program.c_str(), program.c_str(), flag.c_str(), static_cast<char*>(nullptr));
    // Reached only when execl fails. _exit skips the exit handlers and stdio buffers copied from
    // the test process, and StartOnce() then finds the child exited.
    _exit(127);
}

}  // namespace

bool ClickHouseServer::Installed() {
    return !ServerProgram().empty();
}

ClickHouseServer::ClickHouseServer() {
    WriteConfig();
}

void ClickHouseServer::WriteConfig() {
    _http = FreeLocalPort();
    // FreeLocalPort() releases its port before returning, so two calls can yield the same number.
    do _tcp = FreeLocalPort();
    while (_tcp == _http);
    const std::string root = _dir.Path().string();
    std::ostringstream config;
    // StartOnce() reads log/error.log back from this directory, so the errorlog path has to match
    // the one used there.
    config << "<?xml version=\"1.0\"?>\n<yandex>\n"
           << "  <logger><level>warning</level><log>" << root << "/log/server.log</log><errorlog>" << root
           << "/log/error.log</errorlog><console>0</console></logger>\n"
           << "  <listen_host>127.0.0.1</listen_host>\n"
           << "  <http_port>" << _http << "</http_port>\n  <tcp_port>" << _tcp << "</tcp_port>\n"
           << "  <path>" << root << "/data/</path>\n  <tmp_path>" << root << "/tmp/</tmp_path>\n"
           << "  <users_config>" << root << "/users.xml</users_config>\n"
           << "  <default_profile>default</default_profile>\n  <default_database>default</default_database>\n"
           << "  <mark_cache_size>5368709</mark_cache_size>\n"
           << "  <uncompressed_cache_size>8589934</uncompressed_cache_size>\n"
           << "</yandex>\n";
    TestSupport::WriteFile(root + "/config.xml", config.str());
    TestSupport::WriteFile(root + "/users.xml",
                           "<?xml version=\"1.0\"?>\n<yandex>\n  <profiles><default></default></profiles>\n"
                           "  <users><default><password></password><networks><ip>127.0.0.1</ip></networks>"
                           "<profile>default</profile><quota>default</quota></default></users>\n"
                           "  <quotas><default></default></quotas>\n</yandex>\n");
}

// Stopping in the body, before the members are destroyed, lets the server shut down while its
// directory still exists.
ClickHouseServer::~ClickHouseServer() {
    Stop();
}

bool ClickHouseServer::Start() {
    // A port that was free a moment ago can be taken by another test starting at the same time:
    // the first start tries other ports (a restart keeps its own, as a restarted server would).
    for (int attempt = 0; attempt < 3; ++attempt) {
        if (StartOnce()) return true;
        // StartOnce() puts the child's stderr and error log into _error, which is how a port
        // conflict can be recognised here. Other failures return at once, as new ports would not
        // help.
        if (_schemaMade || _error.find("Address already in use") == std::string::npos) return false;
        WriteConfig();
    }
    return false;
}

bool ClickHouseServer::StartOnce() {
    if (_pid > 0) return true;
    const std::string root = _dir.Path().string();
    _pid = SpawnServer(ServerProgram(), root + "/config.xml", root + "/stderr.txt");
    if (_pid <= 0) {
        _error = "cannot start " + ServerProgram();
        return false;
    }
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < until) {
        int status = 0;
        // Checking for an exit before each probe reports a server that died early without waiting
        // out the 60 seconds. A successful waitpid also reaps the child, so its id must be
        // forgotten before the system reuses it.
        if (waitpid(_pid, &status, WNOHANG) == _pid) {
            _pid = -1;
            _error = "clickhouse-server exited at start: " + TestSupport::ReadFile(root + "/stderr.txt") +
                     TestSupport::ReadFile(root + "/log/error.log");
            return false;
        }
        if (HttpPost("http://127.0.0.1:" + std::to_string(_http) + "/?query=SELECT%201", "", 2.0).status == 200)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    // On a restart the tables are already in the data directory, so the schema is not sent again.
    if (_schemaMade) return true;
    // The studio's schema file, statement by statement (the HTTP interface takes one at a time).
    std::string text = TestSupport::ReadFile(TestSupport::SourceRoot() + "/tools/analytics/schema.sql"), statement;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        // Cutting the comment first keeps a semicolon inside it from ending the statement: "a
        // Int32, -- id; key" leaves "a Int32, ". Without a comment, npos makes substr keep the
        // whole line. Quotes are not parsed, so "--" within a string literal would be cut too.
        const auto comment = line.find("--");
        statement += line.substr(0, comment) + "\n";
        if (line.substr(0, comment).find(';') != std::string::npos) {
            // Text after the semicolon is dropped, so the next statement has to begin on a new
            // line.
            statement = statement.substr(0, statement.find(';'));
            Query(statement);
            if (!_error.empty()) return false;
            statement.clear();
        }
    }
    _schemaMade = true;
    return true;
}

void ClickHouseServer::Kill() {
    if (_pid <= 0) return;
    kill(_pid, SIGKILL);
    // This blocking wait ends soon because SIGKILL cannot be caught, and it ensures the old
    // process is gone before a restart reuses its ports and data.
    waitpid(_pid, nullptr, 0);
    _pid = -1;
}

void ClickHouseServer::Stop() {
    if (_pid <= 0) return;
    kill(_pid, SIGTERM);
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < until) {
        if (waitpid(_pid, nullptr, WNOHANG) == _pid) {
            _pid = -1;
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    Kill();
}

std::string ClickHouseServer::Query(const std::string& sql) {
    _error.clear();
    const HttpAnswer a = HttpPost("http://127.0.0.1:" + std::to_string(_http) + "/", sql);
    if (a.status != 200) {
        _error = "query failed (HTTP " + std::to_string(a.status) + "): " + a.body + " in: " + sql;
        return "";
    }
    return a.body;
}

// The rows themselves travel as the POST body. A first Start() may move to other ports, so take
// the URL after it has succeeded.
std::string ClickHouseServer::InsertUrl() const {
    return "http://127.0.0.1:" + std::to_string(_http) +
           "/?query=INSERT%20INTO%20punchrun.events%20FORMAT%20JSONEachRow";
}

}  // namespace AnalyticsTests
