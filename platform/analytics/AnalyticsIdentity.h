#pragma once
// Who and when an analytics event belongs to: a fresh id per event, the install (made once and
// kept in the key-value store), the session (one per run of the program), the app version and
// the platform. The server tells a retried batch from new events by the event id alone.
#include <cstdint>
#include <string>
#include <string_view>

namespace Platform {

struct AnalyticsIdentity {
    std::string install;
    std::string session;
    std::string version;
    std::string platform;
};

// A random UUID of version 4 ("xxxxxxxx-xxxx-4xxx-yxxx-xxxxxxxxxxxx", y one of 8 9 a b), from a
// generator seeded once per process from the system's entropy source. Thread-safe.
std::string NewUuidV4();
bool IsUuidV4(std::string_view text);
// A version 4 shaped UUID that is the same for the same text (128 bits of FNV-1a over it), for ids
// that must come out the same each time they are made from the same facts.
std::string UuidV4FromText(std::string_view text);

// Milliseconds since 1970-01-01 UTC, now.
std::int64_t UtcNowMillis();

// The app version the build was made from ("0.0.0" when the build did not say).
const char* AnalyticsAppVersion();
// "linux" on the desktop build; each host names itself in its own seam file
// (AnalyticsHost<Host>.cpp).
const char* AnalyticsHostPlatform();

// The install id kept in the process-wide key-value store (Prefs): made and stored on the first
// call of the first run, the same ever after. The store holds 32-bit integers, so the 128 bits
// live under four keys; a set that is incomplete or not a version 4 UUID is made anew.
std::string AnalyticsInstallId();
// One id per run of the program.
const std::string& AnalyticsSessionId();
// All four, as the queue stamps them on every event.
AnalyticsIdentity CurrentAnalyticsIdentity();

}  // namespace Platform
