/*
 * Makes the ids, time and version that are stamped on analytics events. Random and text-derived
 * ids share one path: four 32-bit words, highest first, pass through AsVersion4 and then Format,
 * which yields text that IsUuidV4 accepts. The install id is stored as those same words and
 * validated by formatting them again, while the session id lives only in a function static.
 */
#include "platform/analytics/AnalyticsIdentity.h"

#include <array>
#include <chrono>
#include <cstdio>
#include <mutex>
#include <random>

#include "platform/core/BuildInfo.h"
#include "platform/io/KeyValueStore.h"

namespace Platform {
namespace {

// The position of a key is the position of its word in the id, so reordering or renaming these
// loses the stored install id.
constexpr std::array<const char*, 4> kInstallKeys = {"AnalyticsInstall0", "AnalyticsInstall1",
                                                     "AnalyticsInstall2", "AnalyticsInstall3"};

std::array<std::uint32_t, 4> RandomWords() {
    static std::mutex mutex;
    static std::mt19937_64 engine = [] {
        std::random_device device;
        std::seed_seq seed{device(), device(), device(), device(), device(), device(), device(), device()};
        return std::mt19937_64(seed);
    }();
    // Static initialisation is thread-safe by itself, but advancing the engine is not.
    std::lock_guard lock(mutex);
    const std::uint64_t a = engine(), b = engine();
    return {static_cast<std::uint32_t>(a >> 32), static_cast<std::uint32_t>(a),
            static_cast<std::uint32_t>(b >> 32), static_cast<std::uint32_t>(b)};
}

// Sets the version (4) and variant (10xx) bits.
std::array<std::uint32_t, 4> AsVersion4(std::array<std::uint32_t, 4> w) {
    // For example 0x12345678 becomes 0x12344678, printed as "1234-4678"; below, 0xFFFFFFFF becomes
    // 0xBFFFFFFF, whose group starts with b.
    w[1] = (w[1] & 0xFFFF0FFFu) | 0x00004000u;
    w[2] = (w[2] & 0x3FFFFFFFu) | 0x80000000u;
    return w;
}

std::string Format(const std::array<std::uint32_t, 4>& w) {
    // 36 characters and the terminating null. The last group of twelve digits joins the low half
    // of w[2] with w[3].
    char out[37];
    std::snprintf(out, sizeof out, "%08x-%04x-%04x-%04x-%04x%08x", w[0], w[1] >> 16, w[1] & 0xFFFFu,
                  w[2] >> 16, w[2] & 0xFFFFu, w[3]);
    return out;
}

}  // namespace

std::string NewUuidV4() {
    return Format(AsVersion4(RandomWords()));
}

std::string UuidV4FromText(std::string_view text) {
    // Two passes over the same text from different starting values give the two 64-bit halves. The
    // unsigned cast gives bytes above 0x7F the same hash whether char is signed or not. Changing a
    // constant changes every derived id, so old rows read again would no longer match.
    auto fnv = [&](std::uint64_t h) {
        for (const char c : text) h = (h ^ static_cast<unsigned char>(c)) * 0x100000001b3ull;
        return h;
    };
    const std::uint64_t a = fnv(0xcbf29ce484222325ull), b = fnv(0x84222325cbf29ce4ull);
    return Format(AsVersion4({static_cast<std::uint32_t>(a >> 32), static_cast<std::uint32_t>(a),
                              static_cast<std::uint32_t>(b >> 32), static_cast<std::uint32_t>(b)}));
}

// Upper case digits are rejected, in line with the lower case that Format prints.
bool IsUuidV4(std::string_view t) {
    if (t.size() != 36) return false;
    for (size_t i = 0; i < t.size(); ++i) {
        const char c = t[i];
        if (i == 8 || i == 13 || i == 18 || i == 23) {
            if (c != '-') return false;
        } else if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) {
            return false;
        }
    }
    return t[14] == '4' && (t[19] == '8' || t[19] == '9' || t[19] == 'a' || t[19] == 'b');
}

std::int64_t UtcNowMillis() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

const char* AnalyticsAppVersion() {
    const char* version = BuildInfo::Version();
    return version && version[0] ? version : "0.0.0";
}

// The lock spans reading and storing, so two threads on a first run get the same id.
std::string AnalyticsInstallId() {
    static std::mutex mutex;
    std::lock_guard lock(mutex);
    std::array<std::uint32_t, 4> words{};
    bool complete = true;
    for (size_t i = 0; i < kInstallKeys.size(); ++i) {
        complete = complete && Prefs::HasKey(kInstallKeys[i]);
        // The cast restores the bits of words stored as negative integers; 0x80000000 is kept as
        // -2147483648. A missing key reads as 0 and clears complete.
        words[i] = static_cast<std::uint32_t>(Prefs::GetInt(kInstallKeys[i], 0));
    }
    std::string id = Format(words);
    if (complete && IsUuidV4(id)) return id;
    words = AsVersion4(RandomWords());
    for (size_t i = 0; i < kInstallKeys.size(); ++i)
        Prefs::SetInt(kInstallKeys[i], static_cast<std::int32_t>(words[i]));
    return Format(words);
}

const std::string& AnalyticsSessionId() {
    static const std::string session = NewUuidV4();
    return session;
}

AnalyticsIdentity CurrentAnalyticsIdentity() {
    // All four fields are strings filled by position, so a swapped order would still compile.
    return {AnalyticsInstallId(), AnalyticsSessionId(), AnalyticsAppVersion(), AnalyticsHostPlatform()};
}

}  // namespace Platform
