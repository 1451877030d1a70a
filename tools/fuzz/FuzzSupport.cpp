/*
 * Gives the fuzz targets their scratch files and their way to stop a run. FreshDir builds on one
 * scratch directory held in a function static, so the first call creates it and a normal exit
 * deletes it. Fail aborts instead of throwing, so the catch in RunOne, which consults SkipKnown,
 * never sees such a failure.
 */
#include "tools/fuzz/FuzzSupport.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include <nlohmann/json.hpp>

#include "platform/core/Log.h"

namespace fs = std::filesystem;

namespace Fuzz {

void QuietLog() {
    Platform::Log::SetConsoleEnabled(false);
}

namespace {
struct Scratch {
    std::string path;
    Scratch() {
        // mkdtemp replaces the six X characters in place, so the pattern holds the real path
        // afterwards.
        std::string pattern = (fs::temp_directory_path() / "punchrun-fuzz-XXXXXX").string();
        if (!mkdtemp(pattern.data())) Fail("cannot make a scratch directory");
        path = pattern;
    }
    ~Scratch() {
        std::error_code ec;
        fs::remove_all(path, ec);
    }
};
}  // namespace

const std::string& ScratchDir() {
    static Scratch scratch;
    return scratch.path;
}

std::string FreshDir(const std::string& name) {
    fs::path dir = fs::path(ScratchDir()) / name;
    std::error_code ec;
    fs::create_directories(dir, ec);
    RemoveAllIn(dir.string());
    return dir.string();
}

void RemoveAllIn(const std::string& dir) {
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(dir, ec)) fs::remove_all(entry.path(), ec);
}

void CopyShippedContent(const std::string& to) {
    std::error_code ec;
    // Without an overwrite option, a file already present in the target is an error, so copy into
    // an emptied directory.
    fs::copy(fs::path(PUNCHRUN_SOURCE_DIR) / "content", to, fs::copy_options::recursive, ec);
    if (ec) Fail("cannot copy content/ to " + to + ": " + ec.message());
}

void WriteFileOrDie(const std::string& path, std::string_view bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // A failed open also sets the stream's fail state, so this one test covers it too.
    if (!out) Fail("cannot write " + path);
}

bool SkipKnown(const std::exception& e) {
    static const bool skip = [] {
        const char* flag = std::getenv("PUNCHRUN_FUZZ_SKIP_KNOWN");
        return flag && std::string(flag) == "1";
    }();
    if (!skip) return false;
    // The cast gives null for any other exception type, which then counts as unknown and is
    // rethrown by RunOne.
    const auto* range = dynamic_cast<const nlohmann::json::out_of_range*>(&e);
    return range && range->id == 406 && std::string(e.what()).find("number overflow parsing") != std::string::npos;
}

void Fail(const std::string& what) {
    std::fprintf(stderr, "fuzz: %s\n", what.c_str());
    // abort runs no static destructors, so the scratch directory stays on disk after a failure.
    std::abort();
}

}  // namespace Fuzz
