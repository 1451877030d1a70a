#pragma once
// Sending the queue in the background for the running program. Each host provides its own
// (the desktop build a worker thread with libcurl; a build without an uploader logs that it
// sends nothing). The frame never waits for it: a call to the analytics services only appends
// to the queue and wakes the sender.
#include <string>

namespace Platform {

class AnalyticsUpload {
public:
    // Starts sending the default queue to `endpointOverride`, or when that is empty to the
    // settings' endpoint; does nothing (and returns false) when neither names one.
    static bool Start(const std::string& endpointOverride);
    // Sends what it can until the settings' exit deadline, then stops; nothing queued is lost.
    static void Stop();
    // Whether this build can send at all.
    static bool Available();
};

}  // namespace Platform
