#pragma once
// A throwaway ClickHouse server for one test: Debian's clickhouse-server on 127.0.0.1 with free
// HTTP and native ports, its config, data, temporary files and logs in a temporary directory
// removed afterwards. The schema of tools/analytics/schema.sql is created on the first start.
// Kill() and Start() again keep the data and the ports, as a crashed and restarted server would.
#include <sys/types.h>

#include <string>

#include "tests/support/TestSupport.h"

namespace AnalyticsTests {

class ClickHouseServer {
public:
    ClickHouseServer();
    ~ClickHouseServer();  // stops the server; the directory goes with it

    // Whether the server program is installed (tests skip themselves without it).
    static bool Installed();

    // Starts the server and waits until it answers (at most 60 s); false with Error() otherwise.
    bool Start();
    // SIGKILL, no shutdown: what a crash or a power cut does.
    void Kill();
    void Stop();

    // Runs `sql` over HTTP; the body of the answer ("" and Error() on failure).
    std::string Query(const std::string& sql);
    // The endpoint the game is given: an INSERT into the events table, URL-encoded.
    std::string InsertUrl() const;
    int HttpPort() const { return _http; }
    const std::string& Error() const { return _error; }

private:
    void WriteConfig();
    bool StartOnce();

    TestSupport::TempDir _dir;
    int _http = 0, _tcp = 0;
    pid_t _pid = -1;
    bool _schemaMade = false;
    std::string _error;
};

}  // namespace AnalyticsTests
