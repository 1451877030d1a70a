// Delivery decisions without a network: what each answer does to the batch and the queue, the
// backoff schedule, stable retries, and a refused batch narrowed down to the one bad event.
#include <gtest/gtest.h>

#include <deque>
#include <sstream>

#include <nlohmann/json.hpp>

#include "platform/analytics/AnalyticsDelivery.h"
#include "platform/analytics/AnalyticsSettings.h"
#include "platform/core/Log.h"
#include "tests/support/TestSupport.h"

namespace Platform::Tests {
namespace {

// Answers from a script (200 once it runs out) and keeps every body it was sent.
class ScriptedUploader final : public AnalyticsUploader {
public:
    std::deque<UploadResponse> script;
    // A body is kept before the answer is picked, so refused and failed attempts are in here too.
    // Tests rely on that to compare retries byte for byte and to count posts.
    std::vector<std::string> bodies;
    // Refuses, as ClickHouse does, any batch that holds an event named "poison".
    bool refusePoison = false;

    UploadResponse Post(const std::string&, const std::string& body, double) override {
        bodies.push_back(body);
        // This comes before the script, so a poisoned batch uses up no scripted answer. The
        // searched text opens with a quote but has no closing one; it matches a name that starts
        // with poison, and the "e<n>" names from Fill cannot match.
        if (refusePoison && body.find("\"poison") != std::string::npos)
            return {500, "", "Code: 117, e.displayText() = DB::Exception: Unknown field found", std::nullopt};
        if (script.empty()) return {200, "", "", std::nullopt};
        UploadResponse r = script.front();
        script.pop_front();
        return r;
    }
};

// Builds an answer the server really gave: no transport error text and no Retry-After value. A
// failed connection is written out in full instead, with status 0 and the error in the second
// field.
UploadResponse Status(int status, std::string body = "") {
    return {status, "", std::move(body), std::nullopt};
}

const AnalyticsIdentity kWho{"11111111-1111-4111-8111-111111111111", "22222222-2222-4222-8222-222222222222",
                             "1.2.3", "linux"};

class DeliveryTest : public ::testing::Test {
protected:
    // The queue is a real file in the temporary directory, while the endpoint is never contacted
    // because ScriptedUploader ignores it. Tests that need another batch size change _settings
    // before they call Delivery().
    void SetUp() override {
        _queue = std::make_shared<AnalyticsQueue>(_dir / "analytics.db");
        _settings.endpoint = "http://127.0.0.1:9/";
        _settings.batchEvents = 4;
    }
    // Events "e<n>" numbered on from the last call's.
    void Fill(int count, int poisonAt = -1) {
        // poisonAt is compared with the running event number, not with the position inside this
        // call. _next moves only after the loop, because the loop's bound reads it.
        for (int i = _next; i < _next + count; ++i) {
            char id[40];
            // The event number fills the last group of the id, so event 5 ends in 000000000005 and
            // can be recognised in a log line. The text is 36 characters plus the terminator,
            // which fits the 40 bytes.
            std::snprintf(id, sizeof id, "00000000-0000-4000-8000-%012d", i);
            _queue->Append(AnalyticsCall::DesignEvent(i == poisonAt ? "poison" : "e" + std::to_string(i), 1.0f), id,
                           i, kWho);
        }
        _next += count;
    }
    // The fixed jitter draw of 0.5 makes waits exact: a delay of 1 s gives 0.5 + 0.5 * 0.5 = 0.75
    // s. The queue and uploader are shared with the fixture, so a test can add events or replace
    // the script while a delivery is in use.
    AnalyticsDelivery Delivery() { return AnalyticsDelivery(_queue, _uploader, _settings, [] { return 0.5; }); }
    // The event names in a body, in order.
    static std::vector<std::string> Names(const std::string& body) {
        std::vector<std::string> out;
        std::istringstream in(body);
        // A body is one JSON object per line. A line that does not parse, or whose name is not a
        // string, throws and so fails the test.
        for (std::string line; std::getline(in, line);) out.push_back(nlohmann::json::parse(line)["name"]);
        return out;
    }

    // Declared before the queue because members are destroyed in reverse order: the directory must
    // outlast the fixture's hold on the database file inside it.
    TestSupport::TempDir _dir;
    std::shared_ptr<AnalyticsQueue> _queue;
    std::shared_ptr<ScriptedUploader> _uploader = std::make_shared<ScriptedUploader>();
    DeliverySettings _settings;
    int _next = 0;
};

// Runs a table of answers through ClassifyUpload. The status alone does not settle a 500: with no
// code, or with code 241, the same batch is tried again, while codes 27 and 117 blame the batch's
// content. A refused endpoint is kept apart from both, since splitting the batch would not help
// there.
TEST(UploadVerdicts, EachAnswerIsTreatedForWhatItSaysAboutTheBatch) {
    struct Case {
        UploadResponse response;
        UploadVerdict verdict;
    };
    const std::string parse = "Code: 27, e.displayText() = DB::Exception: Cannot parse input";
    for (const Case& c : std::vector<Case>{
             {Status(200), UploadVerdict::Delivered},
             {Status(204), UploadVerdict::Delivered},
             {{0, "Connection refused", "", std::nullopt}, UploadVerdict::Retry},
             {Status(500), UploadVerdict::Retry},
             {Status(500, "Code: 241, e.displayText() = DB::Exception: Memory limit exceeded"), UploadVerdict::Retry},
             {Status(503), UploadVerdict::Retry},
             {Status(429), UploadVerdict::Retry},
             {Status(408), UploadVerdict::Retry},
             {Status(500, parse), UploadVerdict::Malformed},
             {Status(500, "Code: 117, e.displayText() = DB::Exception: Unknown field found"), UploadVerdict::Malformed},
             {Status(400, "Code: 26, e.displayText() = DB::Exception: Cannot parse JSON string"), UploadVerdict::Malformed},
             {Status(400), UploadVerdict::Malformed},
             {Status(413), UploadVerdict::Malformed},
             {Status(422), UploadVerdict::Malformed},
             {Status(404, "Code: 60, e.displayText() = DB::Exception: Table default.nope doesn't exist."),
              UploadVerdict::EndpointRefused},
             {Status(401), UploadVerdict::EndpointRefused},
             {Status(403), UploadVerdict::EndpointRefused},
             {Status(302), UploadVerdict::Retry},
         })
        EXPECT_EQ(ClassifyUpload(c.response), c.verdict) << c.response.status << " " << c.response.body;
    EXPECT_EQ(ClickHouseErrorCode("Code: 117, e.displayText()"), 117);
    // Both ways of having no code give -1: text without the prefix, and the prefix followed by
    // something that is not a number.
    EXPECT_EQ(ClickHouseErrorCode("Internal error"), -1);
    EXPECT_EQ(ClickHouseErrorCode("Code: x"), -1);
}

// The full delay is firstRetrySeconds doubled for each failure after the first, and the draw picks
// a point between half of it and all of it. Five failures give 1 * 2^4 = 16 s, so 8 to 16; six
// would give 32, which the cap cuts to 30, so 15 to 30.
TEST(UploadBackoff, DelaysDoubleUpToTheirCapWithJitterOfHalfTheDelay) {
    DeliverySettings s;
    s.firstRetrySeconds = 1.0;
    s.maxRetrySeconds = 30.0;
    struct Case {
        int failures;
        double low, high;  // jitter draw 0 and 1
    };
    // The row with 1000 failures guards the doubling itself: a long outage must stay at the cap
    // instead of overflowing.
    for (const Case& c : std::vector<Case>{{1, 0.5, 1.0}, {2, 1.0, 2.0}, {3, 2.0, 4.0}, {5, 8.0, 16.0},
                                           {6, 15.0, 30.0}, {7, 15.0, 30.0}, {1000, 15.0, 30.0}}) {
        EXPECT_DOUBLE_EQ(AnalyticsDelivery::BackoffSeconds(s, c.failures, 0.0), c.low) << c.failures;
        EXPECT_DOUBLE_EQ(AnalyticsDelivery::BackoffSeconds(s, c.failures, 1.0), c.high) << c.failures;
        // A draw inside the range must land strictly between the ends, which shows that the jitter
        // really scales with the draw. For one failure, 0.37 gives 0.5 + 0.5 * 0.37 = 0.685 s.
        const double mid = AnalyticsDelivery::BackoffSeconds(s, c.failures, 0.37);
        EXPECT_GT(mid, c.low);
        EXPECT_LT(mid, c.high);
    }
}

// Six events at four a batch need two posts, of four and two. The third Send finds nothing pending
// and returns Idle without posting, which is why only two bodies are expected.
TEST_F(DeliveryTest, ADeliveredBatchIsDeletedAndTheNextOneFollows) {
    Fill(6);
    AnalyticsDelivery d = Delivery();
    EXPECT_EQ(d.Send().kind, AnalyticsDelivery::Step::Sent);
    EXPECT_EQ(_queue->PendingCount(), 2);
    EXPECT_EQ(d.Send().kind, AnalyticsDelivery::Step::Sent);
    EXPECT_EQ(d.Send().kind, AnalyticsDelivery::Step::Idle);
    ASSERT_EQ(_uploader->bodies.size(), 2u);
    EXPECT_EQ(Names(_uploader->bodies[0]), (std::vector<std::string>{"e0", "e1", "e2", "e3"}));
    EXPECT_EQ(Names(_uploader->bodies[1]), (std::vector<std::string>{"e4", "e5"}));
    EXPECT_EQ(d.Delivered(), 6);
    EXPECT_EQ(_queue->PendingCount(), 0);
}

TEST_F(DeliveryTest, FailuresBackOffAndRetryTheSameBytesEvenWhenMoreWasQueued) {
    Fill(3);
    // Four kinds of temporary failure in a row: no connection, 503, a bare 500, and a 429 that
    // names its own wait of 7 s. Once these are used up the uploader answers 200.
    _uploader->script = {UploadResponse{0, "Connection refused", "", std::nullopt}, Status(503), Status(500),
                         UploadResponse{429, "", "", 7.0}};
    AnalyticsDelivery d = Delivery();
    LogCapture cap;
    std::vector<double> waits;
    for (int i = 0; i < 4; ++i) {
        const auto step = d.Send();
        ASSERT_EQ(step.kind, AnalyticsDelivery::Step::Backoff);
        waits.push_back(step.waitSeconds);
        // Three events are in flight and the limit is four, so a batch read afresh from the queue
        // would have room for this one. The equal bodies below prove that the failed batch is kept
        // as it was.
        if (i == 0) Fill(1);  // queued while backing off: not mixed into the retried batch
    }
    // The jitter draw is 0.5: three-quarters of 1, 2, 4 s; then the server's Retry-After exactly.
    EXPECT_EQ(waits, (std::vector<double>{0.75, 1.5, 3.0, 7.0}));
    EXPECT_EQ(cap.Warnings().size(), 1u) << "one warning for a run of failures, not one per retry";
    EXPECT_EQ(d.Send().kind, AnalyticsDelivery::Step::Sent);
    ASSERT_EQ(_uploader->bodies.size(), 5u);
    for (const auto& body : _uploader->bodies) EXPECT_EQ(body, _uploader->bodies[0]);
    // What remains is the event added during the backoff; it was not part of the batch that has
    // just been delivered.
    EXPECT_EQ(_queue->PendingCount(), 1);
    // A success resets the schedule.
    _uploader->script = {Status(500)};
    Fill(1);
    // This is the fifth failure overall but the first since a success, so the wait is again
    // three-quarters of the first delay.
    EXPECT_DOUBLE_EQ(d.Send().waitSeconds, 0.75);
}

// Events 0 to 7 form the first batch and number 5 is bad. Halving lets 0 to 3 through, then
// refuses 4 to 7 and the pair 4 and 5, after which 4 passes alone and 5 is refused alone. Only a
// refusal of a single event makes a dead letter.
TEST_F(DeliveryTest, ARefusedBatchIsNarrowedToItsBadEventWhichAloneBecomesADeadLetter) {
    _settings.batchEvents = 8;
    Fill(11, 5);
    _uploader->refusePoison = true;
    AnalyticsDelivery d = Delivery();
    LogCapture cap;
    // The sending happens in the loop's condition. The limit of 20 makes a narrowing that never
    // finishes fail the checks below instead of hanging the run.
    for (int i = 0; i < 20 && d.Send().kind != AnalyticsDelivery::Step::Idle; ++i) {
    }
    EXPECT_EQ(d.Delivered(), 10);
    EXPECT_EQ(d.DeadLettered(), 1);
    EXPECT_EQ(_queue->PendingCount(), 0);
    EXPECT_EQ(_queue->DeadLetterCount(), 1);
    // The refusals on the way down log no errors. The one error comes with the dead letter and
    // must carry both the event's id and the server's code, so the loss can be traced.
    ASSERT_EQ(cap.Errors().size(), 1u);
    EXPECT_NE(cap.Errors()[0].find("00000000-0000-4000-8000-000000000005"), std::string::npos) << cap.Errors()[0];
    EXPECT_NE(cap.Errors()[0].find("Code: 117"), std::string::npos) << cap.Errors()[0];
    // Every good event went exactly once, in order; the poison was never sent again once set aside.
    std::vector<std::string> delivered;
    int poisonPosts = 0;
    for (const auto& body : _uploader->bodies) {
        // A refused body delivered nothing, so the good events in it must not be counted here;
        // they show up again in a later, smaller body.
        if (body.find("\"poison") != std::string::npos) {
            ++poisonPosts;
            continue;
        }
        for (const auto& n : Names(body)) delivered.push_back(n);
    }
    EXPECT_EQ(delivered, (std::vector<std::string>{"e0", "e1", "e2", "e3", "e4", "e6", "e7", "e8", "e9", "e10"}));
    EXPECT_EQ(poisonPosts, 4) << "8 events, then 4, 2, 1";
    const auto posts = _uploader->bodies.size();
    // A dead letter is no longer pending, so another Send has nothing to do and the number of
    // posts stays the same.
    EXPECT_EQ(d.Send().kind, AnalyticsDelivery::Step::Idle);
    EXPECT_EQ(_uploader->bodies.size(), posts);
}

// A missing table says nothing against the events, so they are neither split nor set aside. Each
// refusal backs off, the whole run logs a single error, and the two events go out as soon as the
// script ends and the answer is 200.
TEST_F(DeliveryTest, AnEndpointThatRefusesEveryBatchKeepsTheEventsQueued) {
    Fill(2);
    _uploader->script = {Status(404, "Code: 60, e.displayText() = DB::Exception: Table doesn't exist."), Status(404),
                         Status(404)};
    AnalyticsDelivery d = Delivery();
    LogCapture cap;
    for (int i = 0; i < 3; ++i) EXPECT_EQ(d.Send().kind, AnalyticsDelivery::Step::Backoff);
    EXPECT_EQ(_queue->PendingCount(), 2);
    EXPECT_EQ(_queue->DeadLetterCount(), 0);
    EXPECT_EQ(cap.Errors().size(), 1u);
    EXPECT_EQ(d.Send().kind, AnalyticsDelivery::Step::Sent);
    EXPECT_EQ(_queue->PendingCount(), 0);
}

TEST_F(DeliveryTest, ABatchStaysWithinItsBytes) {
    // High enough that the count of 40 events never ends a batch; only the byte limit does.
    _settings.batchEvents = 1000;
    _next = 10;  // names of one length, so every line is as long as the others
    Fill(40);
    // The added 1 is the newline that follows each line in a body.
    const std::size_t line = _queue->Oldest(1, 1 << 20).front().line.size() + 1;
    // The 3 spare bytes are less than a line, so seven lines fit and an eighth does not. Forty
    // events then make five batches of seven and a last one of five.
    _settings.batchBytes = line * 7 + 3;
    AnalyticsDelivery d = Delivery();
    while (d.Send().kind == AnalyticsDelivery::Step::Sent) {
    }
    ASSERT_EQ(_uploader->bodies.size(), 6u);  // 7 a batch, 40 events
    for (const auto& body : _uploader->bodies) EXPECT_LE(body.size(), _settings.batchBytes);
}

// Numbers out of range move to the nearest bound, 900 to 500 and 0 to 1, and each replaced value
// logs one error. The errors come in the order Checked examines the fields, not the order they are
// set here, so the indexes below depend on it.
TEST(AnalyticsSettingsCheck, ValuesOutsideTheirRangeAreNamedAndReplaced) {
    AnalyticsSettings s;
    s.batchKilobytes = 900;
    s.maxEvents = 0;
    s.endpoint = "ftp://example";
    LogCapture cap;
    const AnalyticsSettings checked = s.Checked("content/Resources/AnalyticsSettings.json");
    EXPECT_EQ(checked.batchKilobytes, 500);
    EXPECT_EQ(checked.maxEvents, 1);
    EXPECT_EQ(checked.endpoint, "");
    const auto errors = cap.Errors();
    ASSERT_EQ(errors.size(), 3u);
    EXPECT_NE(errors[0].find("AnalyticsSettings.json: maxEvents: 0 is outside"), std::string::npos) << errors[0];
    EXPECT_NE(errors[1].find("batchKilobytes: 900 is outside 1 to 500; 500 is used"), std::string::npos) << errors[1];
    EXPECT_NE(errors[2].find("endpoint: 'ftp://example' is not an http"), std::string::npos) << errors[2];

    struct Case {
        const char* url;
        bool ok;
    };
    // The first and third rows differ only in the encoding of their spaces: a raw space is
    // refused, %20 is accepted. The others cover a missing host and a missing scheme.
    for (const Case& c : std::vector<Case>{{"http://127.0.0.1:8123/?query=INSERT%20INTO%20t%20FORMAT%20JSONEachRow", true},
                                           {"https://analytics.example/ingest", true},
                                           {"http://127.0.0.1:8123/?query=INSERT INTO t", false},
                                           {"http:///path", false},
                                           {"127.0.0.1:8123", false},
                                           {"", false}}) {
        std::string why;
        EXPECT_EQ(IsUploadEndpoint(c.url, why), c.ok) << c.url << ": " << why;
    }
    // The shipped settings are valid and send nothing until an endpoint is configured.
    LogCapture quiet;
    // Loads the real settings rather than a fixture, so an invalid value put into them makes this
    // test fail.
    const AnalyticsSettings shipped = AnalyticsSettings::Load();
    EXPECT_TRUE(quiet.Errors().empty());
    EXPECT_EQ(shipped.endpoint, "");
    EXPECT_LE(shipped.batchKilobytes, AnalyticsSettings::kMaxBatchKilobytes);
}

}  // namespace
}  // namespace Platform::Tests
