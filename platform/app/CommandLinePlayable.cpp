// The playable's command line: only what its page passes (the development options of the URL
// and the data directory), read without CLI11 to keep the file small. Same checks and the same
// kind of message as the full build for a bad flag or value.
#include <cerrno>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/app/CommandLine.h"

namespace Platform {
namespace {

bool ReadNumber(std::string_view text, double low, double high, double& out) {
    const std::string s(text);
    char* end = nullptr;
    errno = 0;
    const double v = std::strtod(s.c_str(), &end);
    if (s.empty() || errno != 0 || *end != '\0' || !(v >= low && v <= high)) return false;
    out = v;
    return true;
}

ParseResult Refuse(const std::string& why) {
    return ParseResult{true, 2, "punchrun: " + why + "\n"};
}

}  // namespace

ParseResult ParseCommandLine(int argc, const char* const* argv, AppOptions& o) {
    for (int i = 1; i < argc; ++i) {
        const std::string_view flag = argv[i];
        if (flag == "--gles") {
            o.gles = true;
            continue;
        }
        if (flag == "--autoplay") {
            o.autoplay = true;
            continue;
        }
        const bool takesValue = flag == "--data-dir" || flag == "--levels" || flag == "--level" || flag == "--fixed-dt";
        if (!takesValue) return Refuse("unknown flag " + std::string(flag) + " (this build knows --autoplay, --levels N, --level N, --fixed-dt SECONDS, --data-dir DIR, --gles)");
        if (i + 1 >= argc) return Refuse(std::string(flag) + " needs a value");
        const std::string_view value = argv[++i];
        double number = 0;
        if (flag == "--data-dir") {
            o.dataDir = std::string(value);
        } else if (flag == "--fixed-dt") {
            if (!ReadNumber(value, 1e-5, 1.0, number)) return Refuse("--fixed-dt: " + std::string(value) + " is not a number of seconds in [1e-05, 1]");
            o.fixedDt = number;
        } else {
            if (!ReadNumber(value, 1, 1e9, number) || number != static_cast<double>(static_cast<long long>(number)))
                return Refuse(std::string(flag) + ": " + std::string(value) + " is not a positive whole number");
            (flag == "--levels" ? o.levels : o.level) = static_cast<int>(number);
        }
    }
    return {};
}

}  // namespace Platform
