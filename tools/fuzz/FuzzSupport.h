#pragma once
// What every fuzz target shares: a private scratch directory per process (libFuzzer's -jobs run
// several at once), a silent log, and a copy of the shipped content to read against.
#include <cstddef>
#include <cstdint>
#include <exception>
#include <string>
#include <string_view>

namespace Fuzz {

// Silences the console log: every rejected input would otherwise print its error line.
void QuietLog();

// A directory of this process's own, made on first use and removed at exit.
const std::string& ScratchDir();

// "<scratch>/<name>", emptied (created when missing).
std::string FreshDir(const std::string& name);

// Copies the repository's content/ folder to `to` (once per process is plenty: it is read-only).
void CopyShippedContent(const std::string& to);

void WriteFileOrDie(const std::string& path, std::string_view bytes);
void RemoveAllIn(const std::string& dir);

inline std::string_view AsText(const uint8_t* data, size_t size) {
    return {reinterpret_cast<const char*>(data), size};
}

// Stops the run with a message: libFuzzer keeps the input that got here.
[[noreturn]] void Fail(const std::string& what);

// Whether `e` is a fault already reported, with its reproducer under tests/fixtures/fuzz/, and
// the run was asked to step over those (PUNCHRUN_FUZZ_SKIP_KNOWN=1) to look for others.
// Known: a number too large for a double ("1e400") escapes Json::Parse as
// nlohmann::json::out_of_range (406) instead of becoming a parse error.
bool SkipKnown(const std::exception& e);

// Runs one input, stepping over known faults when asked to.
template <class F>
int RunOne(F&& body) {
    try {
        body();
    } catch (const std::exception& e) {
        if (!SkipKnown(e)) throw;
    }
    return 0;
}

}  // namespace Fuzz
