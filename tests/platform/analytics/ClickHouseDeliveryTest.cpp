// Delivery to a real ClickHouse (Debian's clickhouse-server, started and stopped by each test on
// 127.0.0.1 with a throwaway directory): the game's own events arrive exactly once, and so do
// events whose server crashed mid-stream, whose proxy failed or hung, that sat out a network
// outage, or that shared a batch with one the server refused.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <thread>

#include <nlohmann/json.hpp>

#include "ClickHouseServer.h"
#include "FaultProxy.h"
#include "WaitFor.h"
#include "LocalHttp.h"
#include "platform/analytics/AnalyticsQueue.h"
#include "platform/analytics/net/CurlUploader.h"
#include "platform/analytics/net/UploadWorker.h"
#include "platform/core/Log.h"
#include "tests/support/TestSupport.h"
#include "tools/Spawn.h"

namespace Platform::Tests {
namespace {

using AnalyticsTests::ClickHouseServer;
using AnalyticsTests::Fault;
using AnalyticsTests::FaultProxy;

using AnalyticsTests::WaitFor;

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        if (!line.empty()) out.push_back(line);
    return out;
}

std::set<std::string> IdsOf(const std::vector<std::string>& jsonLines) {
    std::set<std::string> out;
    for (const auto& l : jsonLines) out.insert(nlohmann::json::parse(l)["id"].get<std::string>());
    return out;
}

class ClickHouseDeliveryTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(ClickHouseServer::Installed())
            << "clickhouse-server is not installed (scripts/setup installs it)";
        ASSERT_TRUE(_server.Start()) << _server.Error();
    }

    // The distinct ids the store holds for `install`, after the copies were merged away, and
    // checks on the way that every reading agrees: count() with FINAL, count(DISTINCT id), and
    // count() after OPTIMIZE ... FINAL.
    std::set<std::string> StoredIds(const std::string& install) {
        const std::string where = " WHERE install = '" + install + "'";
        const std::string distinct = _server.Query("SELECT count(DISTINCT id) FROM punchrun.events" + where);
        const std::string final = _server.Query("SELECT count() FROM punchrun.events FINAL" + where);
        _server.Query("OPTIMIZE TABLE punchrun.events FINAL");
        const std::string merged = _server.Query("SELECT count() FROM punchrun.events" + where);
        EXPECT_EQ(final, distinct);
        EXPECT_EQ(merged, distinct);
        std::set<std::string> ids;
        for (const auto& id : Lines(_server.Query("SELECT toString(id) FROM punchrun.events FINAL" + where)))
            ids.insert(id);
        EXPECT_EQ(std::to_string(ids.size()) + "\n", distinct);
        return ids;
    }

    DeliverySettings Fast(const std::string& endpoint) const {
        DeliverySettings s;
        s.endpoint = endpoint;
        s.batchEvents = 10;
        s.firstRetrySeconds = 0.05;
        s.maxRetrySeconds = 0.4;
        s.requestTimeoutSeconds = 5.0;
        return s;
    }

    // `count` events of install `install`; their ids in order.
    std::vector<std::string> Fill(AnalyticsQueue& q, const std::string& install, int count) {
        std::vector<std::string> ids;
        const AnalyticsIdentity who{install, NewUuidV4(), "1.0.0", "linux"};
        for (int i = 0; i < count; ++i) {
            ids.push_back(NewUuidV4());
            q.Append(AnalyticsCall::DesignEvent("Level" + std::to_string(i % 13) + ":Attempts", float(i % 4 + 1)),
                     ids.back(), UtcNowMillis(), who);
        }
        return ids;
    }

    ClickHouseServer _server;
    TestSupport::TempDir _data;
};

// Runs the game binary headless; its exit code.
int RunGame(const std::vector<std::string>& args, const std::string& outFile) {
    std::vector<std::string> argv{PUNCHRUN_BINARY};
    argv.insert(argv.end(), args.begin(), args.end());
    const pid_t pid = ToolSupport::Spawn(argv, outFile, outFile + ".err", "analytics test");
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST_F(ClickHouseDeliveryTest, TheGamesEventsArriveExactlyOnceAcrossAnOutageAndTheNextRun) {
    const std::string data = _data.Path().string();
    const std::string common = "--no-render";
    // What --export-analytics prints (the same code, without starting the binary once more).
    auto exported = [&] {
        std::ostringstream text;
        EXPECT_TRUE(AnalyticsQueue::ExportJsonLines(data, text));
        return Lines(text.str());
    };

    // The first run has no server to talk to: everything it reports stays queued.
    const std::string down = "http://127.0.0.1:" + std::to_string(AnalyticsTests::FreeLocalPort()) + "/";
    ASSERT_EQ(RunGame({common, "--autoplay", "--levels", "1", "--fixed-dt", "0.0166", "--data-dir", data,
                       "--analytics-endpoint", down},
                      _data / "run1.txt"),
              0)
        << TestSupport::ReadFile(_data / "run1.txt.err");
    const std::vector<std::string> firstRun = exported();
    ASSERT_EQ(firstRun.size(), 3u) << "started, attempts, finished";

    // The second run plays on through a proxy that keeps what was sent, and delivers both runs.
    FaultProxy proxy(_server.HttpPort());
    const std::string endpoint = proxy.Url("/?query=INSERT%20INTO%20punchrun.events%20FORMAT%20JSONEachRow");
    ASSERT_EQ(RunGame({common, "--autoplay", "--levels", "1", "--fixed-dt", "0.0166", "--data-dir", data,
                       "--analytics-endpoint", endpoint},
                      _data / "run2.txt"),
              0)
        << TestSupport::ReadFile(_data / "run2.txt.err");
    // Exit flushes within a short deadline; on a loaded machine what is left goes with the next
    // run's uploader, here the same worker in this process.
    if (!exported().empty()) {
        auto queue = std::make_shared<AnalyticsQueue>(_data / "analytics.db");
        UploadWorker next(queue, std::make_shared<CurlUploader>(), Fast(endpoint));
        EXPECT_TRUE(WaitFor([&] { return queue->PendingCount() == 0; }));
        next.Stop(1.0);
    }
    EXPECT_TRUE(exported().empty()) << "delivered events are deleted from the queue";

    std::vector<std::string> sent;
    for (const auto& r : proxy.Requests()) {
        EXPECT_TRUE(r.gzipped);
        for (const auto& line : Lines(r.body)) sent.push_back(line);
    }
    const std::set<std::string> sentIds = IdsOf(sent);
    for (const auto& id : IdsOf(firstRun)) EXPECT_TRUE(sentIds.count(id)) << id;
    ASSERT_EQ(sentIds.size(), 6u) << "two levels: started, attempts, finished each";

    const std::string install = nlohmann::json::parse(firstRun[0])["install"];
    EXPECT_EQ(StoredIds(install), sentIds);
    // The rows hold what the lines said.
    const auto rows = Lines(_server.Query(
        "SELECT toString(id) AS id, at, install, session, version, platform, service, call, level, name "
        "FROM punchrun.events FINAL ORDER BY at, call FORMAT JSONEachRow"));
    ASSERT_EQ(rows.size(), 6u);
    std::map<std::string, nlohmann::json> byId;
    for (const auto& line : sent) byId[nlohmann::json::parse(line)["id"]] = nlohmann::json::parse(line);
    std::set<std::string> sessions;
    for (const auto& text : rows) {
        const auto row = nlohmann::json::parse(text);
        const auto& line = byId[row["id"].get<std::string>()];
        for (const char* key : {"install", "session", "version", "platform", "service", "call"})
            EXPECT_EQ(row[key], line[key]) << key << " of " << text;
        EXPECT_EQ(row["at"].get<std::string>(), std::to_string(line["at"].get<std::int64_t>())) << text;
        sessions.insert(row["session"]);
    }
    EXPECT_EQ(sessions.size(), 2u) << "one session per run";
}

TEST_F(ClickHouseDeliveryTest, AServerKilledAndRestartedMidStreamLosesNothingAndDoublesNothing) {
    auto queue = std::make_shared<AnalyticsQueue>(_data / "analytics.db");
    const std::vector<std::string> ids = Fill(*queue, "kill-test", 300);
    UploadWorker worker(queue, std::make_shared<CurlUploader>(), Fast(_server.InsertUrl()));
    ASSERT_TRUE(WaitFor([&] { return worker.Snapshot().delivered >= 60; })) << "the first batches arrive";
    _server.Kill();
    const auto killedAt = worker.Snapshot().delivered;
    ASSERT_TRUE(WaitFor([&] { return worker.Snapshot().failures >= 2; })) << "the worker notices";
    ASSERT_TRUE(_server.Start()) << _server.Error();
    ASSERT_TRUE(WaitFor([&] { return queue->PendingCount() == 0; })) << queue->PendingCount() << " still queued";
    worker.Stop(1.0);
    EXPECT_LT(killedAt, 300) << "the kill came in the middle";
    EXPECT_EQ(StoredIds("kill-test"), std::set<std::string>(ids.begin(), ids.end()));
}

TEST_F(ClickHouseDeliveryTest, FaultsAreRetriedWithTheSameBatchUntilItArrives) {
    struct Case {
        const char* what;
        std::vector<Fault> faults;
        std::optional<double> wait;  // the backoff the worker must choose, when it is fixed
    };
    const std::vector<Case> cases = {
        {"three 500s", {{Fault::Status, 500, "", "Internal"}, {Fault::Status, 500}, {Fault::Status, 502}}, {}},
        {"429 with Retry-After", {{Fault::Status, 429, "Retry-After: 1\r\n", "slow down"}}, 1.0},
        {"a server that never answers", {{Fault::Hang}}, {}},
        {"503 then a hang", {{Fault::Status, 503}, {Fault::Hang}}, {}},
    };
    FaultProxy proxy(_server.HttpPort());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TestSupport::TempDir dir;
        auto queue = std::make_shared<AnalyticsQueue>(dir / "analytics.db");
        const std::string install = std::string("fault-") + c.what;
        const std::vector<std::string> ids = Fill(*queue, install, 7);
        const size_t before = proxy.Requests().size();
        proxy.Script(c.faults);
        DeliverySettings s = Fast(proxy.Url("/?query=INSERT%20INTO%20punchrun.events%20FORMAT%20JSONEachRow"));
        // A hang is given up on after this; the same limit holds for the insert that goes through,
        // which on a loaded machine (a parallel test run) took longer than half a second once.
        s.requestTimeoutSeconds = 2.0;
        LogCapture cap;
        UploadWorker worker(queue, std::make_shared<CurlUploader>(), s);
        ASSERT_TRUE(WaitFor([&] { return queue->PendingCount() == 0; }));
        const auto counts = worker.Snapshot();
        worker.Stop(1.0);
        if (c.wait) {
            EXPECT_DOUBLE_EQ(counts.lastWaitSeconds, *c.wait);
        }
        EXPECT_EQ(counts.failures, 0);

        const auto all = proxy.Requests();
        const std::vector<AnalyticsTests::FaultProxy::Request> requests(all.begin() + static_cast<long>(before), all.end());
        ASSERT_EQ(requests.size(), c.faults.size() + 1) << "each fault retried once more, then delivered";
        for (size_t i = 0; i < requests.size(); ++i) {
            EXPECT_EQ(requests[i].faulted, i < c.faults.size());
            EXPECT_EQ(requests[i].body, requests.back().body) << "a retry is the same insert";
        }
        EXPECT_EQ(requests.back().status, 200);
        EXPECT_EQ(cap.Warnings().size(), 1u) << "one warning for the outage";
        EXPECT_EQ(StoredIds(install), std::set<std::string>(ids.begin(), ids.end()));
    }
}

TEST_F(ClickHouseDeliveryTest, APoisonedEventBecomesADeadLetterAndTheRestOfItsBatchArrives) {
    auto queue = std::make_shared<AnalyticsQueue>(_data / "analytics.db");
    std::vector<std::string> good = Fill(*queue, "poison-test", 10);
    // A line the store cannot read ("at" is not a number), as a damaged or foreign row would be.
    const std::string poison = NewUuidV4();
    {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open((_data / "analytics.db").c_str(), &db), SQLITE_OK);
        const std::string sql =
            "INSERT INTO events (id, at, install, session, version, platform, line) VALUES ('" + poison +
            "', 0, 'poison-test', 's', '1.0.0', 'linux', '{\"id\":\"" + poison +
            "\",\"at\":\"garbage\",\"install\":\"poison-test\",\"service\":\"analytics\",\"call\":\"DesignEvent\"}')";
        ASSERT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
        sqlite3_close(db);
    }
    const std::vector<std::string> more = Fill(*queue, "poison-test", 9);
    good.insert(good.end(), more.begin(), more.end());

    DeliverySettings s = Fast(_server.InsertUrl());
    s.batchEvents = 50;  // the poison shares its batch with every good event
    LogCapture cap;
    UploadWorker worker(queue, std::make_shared<CurlUploader>(), s);
    ASSERT_TRUE(WaitFor([&] { return queue->PendingCount() == 0 && worker.Snapshot().idle; }));
    const auto posts = worker.Snapshot().posts;
    worker.Wake();  // nothing is left to send: the dead letter is not retried
    worker.Stop(2.0);
    EXPECT_EQ(worker.Snapshot().posts, posts);
    EXPECT_EQ(worker.Snapshot().deadLettered, 1);
    EXPECT_EQ(queue->DeadLetterCount(), 1);
    const auto errors = cap.Errors();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find(poison), std::string::npos) << errors[0];
    EXPECT_NE(errors[0].find("Code: 27"), std::string::npos) << errors[0];
    EXPECT_EQ(StoredIds("poison-test"), std::set<std::string>(good.begin(), good.end()));
}

TEST_F(ClickHouseDeliveryTest, WithTheNetworkDownTheQueueHoldsBoundedAndTheNextRunDelivers) {
    const std::string path = _data / "analytics.db";
    std::vector<std::string> ids;
    {
        LogCapture cap;
        auto queue = std::make_shared<AnalyticsQueue>(path, AnalyticsBounds{50, 1 << 20});
        const std::string down = "http://127.0.0.1:" + std::to_string(AnalyticsTests::FreeLocalPort()) + "/";
        UploadWorker worker(queue, std::make_shared<CurlUploader>(), Fast(down));
        queue->SetSubmitListener([&] { worker.Wake(); });
        ids = Fill(*queue, "outage-test", 120);
        ASSERT_TRUE(WaitFor([&] { return worker.Snapshot().failures >= 3; }));
        queue->SetSubmitListener({});
        worker.Stop(0.2);
        EXPECT_EQ(worker.Snapshot().delivered, 0);
        EXPECT_EQ(queue->PendingCount(), 50);
        size_t full = 0, unreachable = 0;
        for (const auto& w : cap.Warnings()) {
            full += w.find("is full") != std::string::npos;
            unreachable += w.find("cannot deliver") != std::string::npos;
        }
        EXPECT_EQ(full, 1u);
        EXPECT_EQ(unreachable, 1u);
    }
    // The next run: the newest 50 arrive, once.
    auto queue = std::make_shared<AnalyticsQueue>(path, AnalyticsBounds{50, 1 << 20});
    UploadWorker worker(queue, std::make_shared<CurlUploader>(), Fast(_server.InsertUrl()));
    ASSERT_TRUE(WaitFor([&] { return queue->PendingCount() == 0; }));
    worker.Stop(1.0);
    EXPECT_EQ(StoredIds("outage-test"), std::set<std::string>(ids.end() - 50, ids.end()));
}

// The studio's funnel query over a small known history, with a retried batch's copies in it.
TEST_F(ClickHouseDeliveryTest, TheFunnelCountsInstallsAttemptsAndPlayTimeEachEventOnce) {
    struct Row {
        const char* install;
        const char* session;
        const char* call;
        const char* level;
        int completed;  // -1: not a GameFinished
        std::int64_t at;
    };
    const std::vector<Row> history = {
        {"A", "a1", "GameStarted", "1", -1, 0},          {"A", "a1", "GameFinished", "1", 1, 10000},
        {"A", "a1", "GameStarted", "2", -1, 20000},      {"A", "a1", "GameFinished", "2", 0, 25000},
        {"A", "a1", "GameStarted", "2", -1, 30000},      {"A", "a1", "GameFinished", "2", 1, 40000},
        {"B", "b1", "GameStarted", "1", -1, 0},          {"B", "b1", "GameFinished", "1", 1, 20000},
        {"B", "b2", "GameStarted", "2", -1, 30000},  // quit during the level: no end
    };
    std::string body, firstBatch;
    for (const Row& r : history) {
        nlohmann::ordered_json j = {{"id", NewUuidV4()}, {"at", r.at},          {"install", r.install},
                                    {"session", r.session}, {"version", "1"}, {"platform", "linux"},
                                    {"service", "publisher"}, {"call", r.call}, {"level", r.level}};
        if (r.completed >= 0) j["completed"] = r.completed == 1;
        body += j.dump() + "\n";
        if (&r - history.data() == 3) firstBatch = body;
    }
    // The first four events were a batch sent again after its answer was lost.
    ASSERT_EQ(AnalyticsTests::HttpPost(_server.InsertUrl(), firstBatch).status, 200);
    ASSERT_EQ(AnalyticsTests::HttpPost(_server.InsertUrl(), body).status, 200);

    std::string sql = TestSupport::ReadFile(TestSupport::SourceRoot() + "/tools/analytics/funnel.sql");
    const auto format = sql.rfind("FORMAT ");
    ASSERT_NE(format, std::string::npos);
    sql = sql.substr(0, format) + "FORMAT TSV";
    EXPECT_EQ(_server.Query(sql),
              "1\t2\t2\t1\t15\n"    // both started and won; 10 s and 20 s
              "2\t2\t1\t3\t7.5\n")  // A lost once then won, B gave up: 3 starts for 1 win; 5 s and 10 s
        << _server.Error();
}

}  // namespace
}  // namespace Platform::Tests
