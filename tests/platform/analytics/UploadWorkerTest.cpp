// The upload worker with libcurl against a local recording proxy: what it sends is the queue's
// lines, gzipped, as they are queued; and stopping never waits on a server that does not answer
// nor loses what it was sending.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "FaultProxy.h"
#include "WaitFor.h"
#include "platform/analytics/AnalyticsBackend.h"
#include "platform/analytics/AnalyticsQueue.h"
#include "platform/analytics/AnalyticsUpload.h"
#include "platform/analytics/PublisherSdk.h"
#include "platform/analytics/net/CurlUploader.h"
#include "platform/analytics/net/Gzip.h"
#include "platform/analytics/net/UploadWorker.h"
#include "platform/core/Log.h"
#include "platform/io/DataDirectory.h"
#include "platform/io/Resources.h"
#include "tests/support/TestSupport.h"

namespace Platform::Tests {
namespace {

using AnalyticsTests::Fault;
using AnalyticsTests::FaultProxy;
using AnalyticsTests::WaitFor;

// Puts a queue, an upload worker and a local FaultProxy together and checks both ends: what the
// proxy recorded and what is left in the queue. Delivered events leave the queue, so a pending
// count of zero is the sign that a send was answered. The first two tests build the worker
// themselves, while the last goes through AnalyticsUpload and the process-wide settings, data
// directory and backend, which it has to put back after use.
const AnalyticsIdentity kWho{"11111111-1111-4111-8111-111111111111", "22222222-2222-4222-8222-222222222222",
                             "1.2.3", "linux"};

TEST(UploadWorker, SendsTheQueuedLinesGzippedAsTheyAreQueued) {
    TestSupport::TempDir dir;
    FaultProxy sink(0);
    auto queue = std::make_shared<AnalyticsQueue>(dir / "analytics.db");
    DeliverySettings s;
    s.endpoint = sink.Url("/ingest?token=a%20b");
    UploadWorker worker(queue, std::make_shared<CurlUploader>(), s);
    // Append only stores the event; this listener is what tells the worker at once that there is
    // something to send.
    queue->SetSubmitListener([&] { worker.Wake(); });
    std::string expected;
    for (int i = 0; i < 3; ++i) {
        const std::string id = NewUuidV4();
        const AnalyticsCall call = AnalyticsCall::DesignEvent("e" + std::to_string(i), 1.0f);
        // Built from the same call, id, time and identity as the queued event, with the newline
        // that ends each line in a request body.
        expected += AnalyticsEventLine(call, id, 100 + i, kWho) + "\n";
        queue->Append(call, id, 100 + i, kWho);
        // Each event is sent on its own because the worker is woken for each and nothing waits.
        ASSERT_TRUE(WaitFor([&] { return queue->PendingCount() == 0; }));
    }
    // The listener refers to the worker, which is destroyed before the queue, so it is removed
    // while both still exist.
    queue->SetSubmitListener({});
    worker.Stop(1.0);
    std::string received;
    for (const auto& r : sink.Requests()) {
        EXPECT_TRUE(r.gzipped);
        received += r.body;
    }
    // Bodies are joined in the order they arrived, so this also fails on a reordered or repeated
    // event.
    EXPECT_EQ(received, expected);
    EXPECT_EQ(sink.Requests().size(), 3u);

    std::string gz, back, error;
    ASSERT_TRUE(GzipCompress(expected, gz, error)) << error;
    ASSERT_TRUE(GzipDecompress(gz, back, error)) << error;
    EXPECT_EQ(back, expected);
    // Half of the compressed bytes must give an error and not a shortened text passed off as
    // complete.
    EXPECT_FALSE(GzipDecompress(gz.substr(0, gz.size() / 2), back, error)) << "a cut stream is not taken whole";
}

TEST(UploadWorker, StoppingCancelsASendThatGetsNoAnswerAndKeepsItsEvents) {
    TestSupport::TempDir dir;
    FaultProxy silent(0);
    // More hangs than the test should ever use, so a retry would get no answer either.
    silent.Script(std::vector<Fault>(20, Fault{Fault::Hang}));
    auto queue = std::make_shared<AnalyticsQueue>(dir / "analytics.db");
    // Queued before the worker exists and without a listener: the worker has to find waiting
    // events by itself when it starts.
    for (int i = 0; i < 7; ++i) queue->Append(AnalyticsCall::GameStarted(std::to_string(i)), NewUuidV4(), i, kWho);
    DeliverySettings s;
    s.endpoint = silent.Url("/");
    s.requestTimeoutSeconds = 600.0;  // only the stop can end the wait
    LogCapture cap;
    {
        UploadWorker worker(queue, std::make_shared<CurlUploader>(), s);
        // Stopping any earlier could come before the request was sent, and then no cancel would be
        // tested.
        ASSERT_TRUE(WaitFor([&] { return silent.Received() >= 1; })) << "the batch is under way";
        worker.Stop(0.2);
        EXPECT_EQ(worker.Snapshot().delivered, 0);
        EXPECT_EQ(worker.Snapshot().failures, 0) << "a cancel at exit is not a delivery failure";
    }
    // All seven are still there: an event is removed only after an answer, so a cancelled send
    // leaves its batch for the next run.
    EXPECT_EQ(queue->PendingCount(), 7);
    EXPECT_TRUE(cap.Warnings().empty());
    EXPECT_TRUE(cap.Errors().empty());
}

// The program's own wiring: the settings' endpoint, the command line's override, or nothing.
TEST(AnalyticsUpload, SendsTheDefaultQueueWhereTheSettingsOrTheCommandLineSay) {
    // Both proxies live through all the cases, so their request lists keep growing and each case
    // has to count from where it began.
    FaultProxy fromSettings(0), fromFlag(0);
    struct Case {
        const char* what;
        std::string settingsEndpoint, flag;
        FaultProxy* expected;  // null: nothing is sent
    };
    const std::vector<Case> cases = {
        {"settings", fromSettings.Url("/s"), "", &fromSettings},
        {"flag over settings", fromSettings.Url("/s"), fromFlag.Url("/f"), &fromFlag},
        {"flag alone", "", fromFlag.Url("/f"), &fromFlag},
        {"neither", "", "", nullptr},
    };
    // Kept so that the content root, shared by the whole process, can be restored after the last
    // case.
    const std::string root = Resources::ContentRoot();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TestSupport::TempDir content, data;
        std::filesystem::create_directories(content.Path() / "Resources");
        TestSupport::WriteFile(content / "Resources/AnalyticsSettings.json",
                               "{\"endpoint\": \"" + c.settingsEndpoint +
                                   "\", \"maxEvents\": 100, \"maxMegabytes\": 1, \"batchKilobytes\": 500,"
                                   " \"batchEvents\": 100, \"firstRetrySeconds\": 0.05, \"maxRetrySeconds\": 1,"
                                   " \"requestTimeoutSeconds\": 5, \"exitFlushSeconds\": 30}");
        Resources::SetContentRoot(content.Path().string());
        // Without this, the settings file read in an earlier case could be served again in place
        // of the one just written.
        Resources::ClearCache();
        DataDirectory::Set(data.Path().string());
        const size_t before = fromSettings.Requests().size() + fromFlag.Requests().size();

        // The return value says whether uploading began, which takes an endpoint from either
        // source.
        EXPECT_EQ(AnalyticsUpload::Start(c.flag), c.expected != nullptr);
        PublisherSdk::GameStarted("3");
        PublisherSdk::GameFinished(true, 100.0f, "3");
        AnalyticsUpload::Stop();  // flushes: a generous deadline, the sink answers at once

        const auto queue = Analytics::DefaultQueue();
        // With nowhere to send, both events reported above stay queued for a later run.
        EXPECT_EQ(queue->PendingCount(), c.expected ? 0 : 2);
        const size_t sent = fromSettings.Requests().size() + fromFlag.Requests().size() - before;
        if (c.expected) {
            // The two events may travel together or in two requests, so the exact number is left
            // open.
            ASSERT_GE(sent, 1u);
            std::string body;
            // Ends with the last request's body. GameFinished was reported last, so it is in there
            // whether or not the events shared a batch, and requests from an earlier case come
            // before it.
            for (const auto& r : c.expected->Requests()) body = r.body;
            EXPECT_NE(body.find("\"call\":\"GameFinished\""), std::string::npos) << body;
        } else {
            EXPECT_EQ(sent, 0u);
        }
        // The backend and the data directory are process-wide, so both are reset before the next
        // case sets up its own.
        Analytics::SetBackend(nullptr);
        DataDirectory::Reset();
    }
    Resources::SetContentRoot(root);
    Resources::ClearCache();
}

}  // namespace
}  // namespace Platform::Tests
